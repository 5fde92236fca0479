#!/usr/bin/env bash
# Every file the programs write over a fixed list of runs, as a manifest of sizes and SHA-256
# sums, compared with the manifest kept beside this script.
#   tests/golden/compare.sh BIN_DIR            compare a build with the kept manifest
#   tests/golden/compare.sh --regen BIN_DIR    write the kept manifest from this build
#   tests/golden/compare.sh --out FILE BIN_DIR write the manifest elsewhere, compare nothing
#   --keys PROGRAM                             the keyboard analysis driver (vd_golden_keys),
#                                              by default BIN_DIR/../tests/vd_golden_keys
# Each run works on the same scratch copy of site/ and drive C:, one after the other, as a
# user's day goes; after each run the files it created, changed or removed are listed under
# the run's name, so a change shows which run wrote it.
set -euo pipefail
trap 'echo "golden: stopped by a failed command at line $LINENO of $0" >&2' ERR

HERE="$(cd "$(dirname "$0")" && pwd)"
ROOT="$(cd "$HERE/../.." && pwd)"
EXPECTED="$HERE/expected.manifest"
mode=compare
out=""
keys=""
while [ $# -gt 0 ]; do
  case "$1" in
    --regen) mode=regen; shift ;;
    --out) mode=out; out="$2"; shift 2 ;;
    --keys) keys="$2"; shift 2 ;;
    -*) echo "usage: $0 [--regen | --out FILE] [--keys PROGRAM] BIN_DIR" >&2; exit 2 ;;
    *) break ;;
  esac
done
[ $# -eq 1 ] || { echo "usage: $0 [--regen | --out FILE] [--keys PROGRAM] BIN_DIR" >&2; exit 2; }
BIN="$(cd "$1" && pwd)"
for p in vdproc vdacq vdtsr vdboard; do
  [ -x "$BIN/$p" ] || { echo "golden: $BIN has no $p; build the programs first" >&2; exit 2; }
done
[ -n "$keys" ] || keys="$BIN/../tests/vd_golden_keys"
[ -x "$keys" ] && keys="$(cd "$(dirname "$keys")" && pwd)/$(basename "$keys")"
SITE_SRC="${VD_SITE_DIR:-$ROOT/site}"

TMP="$(mktemp -d "${TMPDIR:-/tmp}/vd-golden.XXXXXX")"
trap 'rm -rf "$TMP"' EXIT
W="$TMP/w"
mkdir -p "$W/c"
cp -a "$SITE_SRC" "$W/site"
export VD_DRIVE_C="$W/c"
export LC_ALL=C
# The toolkit wants a private runtime folder and says so on standard error when there is none
# or when the one given is not private; ours is both.
export XDG_RUNTIME_DIR="$TMP/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
MANIFEST="$TMP/manifest"
: > "$MANIFEST"

# path size sha256 mtime of every file under site/ and c/. A file that names the scratch
# folder (the chooser's folder kept in "files.dat") is summed with that name made <scratch>.
snapshot() {
  (cd "$W"
    find site c -type f -printf '%p\t%s\t%T@\n' | sort > "$TMP/files"
    cut -f1 "$TMP/files" | tr '\n' '\0' | xargs -0 sha256sum |
      sed 's/^\([0-9a-f]*\)  \(.*\)$/\2\t\1/' | sort > "$TMP/sums"
    local -A named=()
    local f
    while IFS= read -r f; do named["$f"]=1; done < <(grep -rlF "$W" site c || true)
    join -t $'\t' -o 0,1.2,2.2,1.3 "$TMP/files" "$TMP/sums" | while IFS=$'\t' read -r p s h t; do
      if [ "$p" = site/audit.log ]; then
        # The log of changes holds the time, the user and sums of files that name the scratch
        # folder: what is compared is which program made which kind of change to which file.
        awk -F'\t' -v OFS='\t' '{ print $2, $4, ($5 == "-" ? "-" : "sum"), ($6 == "-" ? "-" : "sum"), $7 }' "$p" |
          sed "s|$W|<scratch>|g" > "$TMP/named.file"
        s="$(stat -c %s "$TMP/named.file")"
        h="$(sha256sum < "$TMP/named.file" | cut -d' ' -f1) <log>"
      elif [ -n "${named[$p]:-}" ]; then
        sed "s|$W|<scratch>|g" "$p" > "$TMP/named.file"
        s="$(stat -c %s "$TMP/named.file")"
        h="$(sha256sum < "$TMP/named.file" | cut -d' ' -f1) <scratch>"
      fi
      printf '%s\t%s\t%s\t%s\n' "$p" "$s" "$h" "$t"
    done)
}

snapshot > "$TMP/before"

# What changed since the last snapshot, under the run's name. A changed file says whether it
# kept its modification time (rewrites of chromatograms must).
record() {
  local step="$1"
  snapshot > "$TMP/after"
  join -t $'\t' -a1 -a2 -e '-' -o 0,1.2,1.3,1.4,2.2,2.3,2.4 "$TMP/before" "$TMP/after" |
    while IFS=$'\t' read -r p s0 h0 t0 s1 h1 t1; do
      if [ "$h1" != "-" ] && [ -n "${VD_GOLDEN_KEEP:-}" ] && { [ "$h0" != "$h1" ] || [ "$t0" != "$t1" ]; }; then
        mkdir -p "$(dirname "$TMP/steps/${step%% *}/$p")"
        cp -p "$W/$p" "$TMP/steps/${step%% *}/$p"
      fi
      if [ "$h1" = "-" ]; then
        printf '%s\t%s\tremoved\n' "$step" "$p"
      elif [ "$h0" = "-" ]; then
        printf '%s\t%s\t%s\t%s\tnew\n' "$step" "$p" "$s1" "$h1"
      elif [ "$h0" != "$h1" ] || [ "$t0" != "$t1" ]; then
        if [ "$t0" = "$t1" ]; then
          printf '%s\t%s\t%s\t%s\tchanged, time kept\n' "$step" "$p" "$s1" "$h1"
        else
          printf '%s\t%s\t%s\t%s\tchanged\n' "$step" "$p" "$s1" "$h1"
        fi
      fi
    done >> "$MANIFEST"
  mv "$TMP/after" "$TMP/before"
}

# One run in the site copy: its exit status, standard output and error are outputs too. The
# boxes it tells on standard error are listed as text, with the scratch folder named so.
n=0
setup=""
run_step() {
  local step="$1" rc=0
  shift
  (cd "$W/site" && "$@" > "$TMP/stdout" 2> "$TMP/stderr") || rc=$?
  printf '%s\texit\t%s\n' "$step" "$rc" >> "$MANIFEST"
  printf '%s\tstdout\t%s\t%s\n' "$step" "$(stat -c %s "$TMP/stdout")" "$(sha256sum < "$TMP/stdout" | cut -d' ' -f1)" >> "$MANIFEST"
  sed "s|$W|<scratch>|g; s|^|$step\tstderr\t|" "$TMP/stderr" >> "$MANIFEST"
  if [ -n "${VD_GOLDEN_KEEP:-}" ]; then
    mkdir -p "$TMP/steps/${step%% *}" && cp "$TMP/stdout" "$TMP/stderr" "$TMP/steps/${step%% *}/"
  fi
  record "$step"
}
proc() {
  n=$((n + 1))
  local args="$*"
  run_step "$(printf '%02d' "$n")${setup:+ $setup:} vdproc ${args//data\/samples\//}" "$BIN/vdproc" "$@"
  setup=""
}

# Changes the runs start from are made between runs and are not listed as outputs.
prepared() {
  setup="$1"
  snapshot > "$TMP/before"
}
# set_line FILE N TEXT: line N of a CR LF text file of the site copy.
set_line() {
  sed -i "$2s/^.*\$/$3\r/" "$W/site/$1"
}
# A copy of a sample with its signal tripled and cut at the top of the scale.
off_scale() {
  perl -e 'local $/; open(F, "<", $ARGV[0]) or die "$ARGV[0]: $!"; binmode F; my @w = unpack("s<*", <F>);
    my $note = $w[14];
    for my $i (20 .. $#w - 1 - $note) { my $v = 3 * $w[$i]; $w[$i] = $v > 32767 ? 32767 : $v; }
    open(O, ">", $ARGV[1]) or die "$ARGV[1]: $!"; binmode O; print O pack("s<*", @w);' "$W/site/$1" "$W/site/$2"
}

# Every sample alone, first with the questions answered Cancel (none is asked), then OK.
proc --process data/samples/H5a.hrm
samples=()
for f in "$W"/site/data/samples/*.hrm; do
  samples+=("data/samples/$(basename "$f")")
  proc --yes --process "data/samples/$(basename "$f")"
done
# A file processed again: its marking is saved in it now.
proc --yes --process data/samples/H5a.hrm
# A series: "arc.txt", "tabsum.txt".
proc --yes --process data/samples/H1a.hrm data/samples/H3a.hrm data/samples/H4a.hrm
# Peaks off the scale: left as they are, then rebuilt.
off_scale data/samples/H5a.hrm data/samples/H7a.hrm
prepared "H7a.hrm is H5a.hrm tripled and cut at 32767"
proc --process data/samples/H7a.hrm
proc --yes --process data/samples/H7a.hrm
samples+=(data/samples/H7a.hrm)

# The method's other choices (lines of treat.dat), each over a series of every sample.
treat() {
  cp "$SITE_SRC/space/treat.dat" "$W/site/space/treat.dat"
  local what="treat.dat" l
  while [ $# -gt 1 ]; do
    for l in ${1//,/ }; do set_line space/treat.dat "$l" "$2"; done
    what="$what $1=$2"
    shift 2
  done
  prepared "$what"
}
# proportional division of unresolved peaks, and the pictures in every format
treat 15,16 1
set_line space/pictfms 1 bmpjpggif
prepared "$setup, pictfms bmpjpggif"
proc --yes --process "${samples[@]}"
set_line space/pictfms 1 bmpgif
# the marking from the archive, from the file, combined
for marking in 1 2 3; do
  treat 4 "$marking"
  proc --yes --process "${samples[@]}"
done
# identification by relative times; quantification by an internal standard
treat 6 1
proc --yes --process "${samples[@]}"
treat 8 1
proc --yes --process "${samples[@]}"
cp "$SITE_SRC/space/treat.dat" "$W/site/space/treat.dat"

# Acquisition end to end: the simulated board with scripted signals, vdtsr resident, vdacq
# recording one short run of channels A and B from their start buttons. The samples follow
# real-time ticks and are not compared; a chromatogram vdacq writes is listed by its header
# words, its number of samples, its run note and its tail word.
hrm_words() { od -An -v -t d2 -w2 "$1" | tr -d ' '; }
acq_summary() {
  local step="$1" f="$2" rel="$3"
  local words note total
  mapfile -t words < <(hrm_words "$f")
  total=${#words[@]}
  note=${words[14]}
  printf '%s\t%s\theader %s\n' "$step" "$rel" "${words[*]:0:20}"
  printf '%s\t%s\tsamples %s\n' "$step" "$rel" "$((total - 20 - note - 1))"
  printf '%s\t%s\tnote %s\n' "$step" "$rel" "${words[*]:total-note-1:note}"
  printf '%s\t%s\ttail %s\n' "$step" "$rel" "${words[total-1]}"
}
# Waits up to a number of tenths of a second for one of the files to be there.
wait_for() {
  local tenths="$1" i f
  shift
  for i in $(seq "$tenths"); do
    for f in "$@"; do [ -e "$f" ] && return 0; done
    sleep 0.1
  done
  return 1
}
acquisition() {
  n=$((n + 1))
  local step
  step="$(printf '%02d' "$n") vdacq, start buttons 1 and 2"
  export VD_PORTS=sim VD_PC="vd-golden-$$"
  # Channels A and B record for 6 seconds each, B into a data folder named in Russian
  # ("Газ", cp1251 in the settings).
  set_line space/rsv.dat 6 6
  set_line space/rsv.dat 7 6
  set_line space/rsv.dat 19 $'\xc3\xe0\xe7'
  mkdir -p "$W/site/data/Газ"
  printf 'baseline 0.5\n1.5 40 0.6\n3 80 0.8\n4.5 20 0.7\n' > "$TMP/a.txt"
  printf 'baseline 0.5\n2 40 1.5\n4 30 1\n' > "$TMP/b.txt"
  snapshot > "$TMP/before"
  local log="$TMP/acq.log" a="$W/site/data/kanal_a" b="$W/site/data/Газ"
  "$BIN/vdboard" init >> "$log" 2>&1
  "$BIN/vdboard" signal A "$TMP/a.txt" >> "$log" 2>&1
  "$BIN/vdboard" signal B "$TMP/b.txt" >> "$log" 2>&1
  # Whatever stops the script, the simulated PC is restarted, which ends the driver.
  trap '"$BIN/vdboard" reboot > /dev/null 2>&1 || true; rm -rf "$TMP"' EXIT
  (cd "$W/site" && "$BIN/vdtsr") >> "$log" 2>&1
  (cd "$W/site" && QT_QPA_PLATFORM=offscreen exec "$BIN/vdacq") >> "$log" 2>&1 &
  local acq=$!
  trap 'kill -TERM '"$acq"' 2> /dev/null || true; "$BIN/vdboard" reboot > /dev/null 2>&1 || true; rm -rf "$TMP"' EXIT
  sleep 1.5
  "$BIN/vdboard" press 1 >> "$log" 2>&1
  "$BIN/vdboard" press 2 >> "$log" 2>&1
  # Released once the runs have begun, so that no second run follows the first.
  wait_for 100 "$a/HA.HR" "$a/H1A.HRM" || true
  "$BIN/vdboard" release 1 >> "$log" 2>&1
  wait_for 100 "$b/HB.HR" "$b/H1B.HRM" || true
  "$BIN/vdboard" release 2 >> "$log" 2>&1
  wait_for 200 "$a/H1A.HRM" || true
  wait_for 100 "$b/H1B.HRM" || true
  sleep 1.5
  kill -TERM "$acq"
  local rc=0
  wait "$acq" || rc=$?
  trap '"$BIN/vdboard" reboot > /dev/null 2>&1 || true; rm -rf "$TMP"' EXIT
  "$BIN/vdboard" reboot >> "$log" 2>&1
  printf '%s\texit\t%s\n' "$step" "$rc" >> "$MANIFEST"
  [ -e "$a/H1A.HRM" ] && [ -e "$b/H1B.HRM" ] ||
    { echo "golden: vdacq did not write both H1A.HRM and H1B.HRM; it said:" >&2; cat "$log" >&2; }
  # The chromatograms are summarised, everything else is compared whole.
  local f rel
  for f in "$W"/site/data/*/*.HRM; do
    [ -e "$f" ] || continue
    rel="${f#"$W"/}"
    acq_summary "$step" "$f" "$rel" >> "$MANIFEST"
    mkdir -p "$TMP/steps/${step%% *}/recorded"
    mv "$f" "$TMP/steps/${step%% *}/recorded/"
  done
  record "$step"
}
acquisition

# Last, so that a build without the driver compares every run before it.
KEYS_STEP="keyboard analysis in the main window"
if [ -x "$keys" ]; then
  n=$((n + 1))
  run_step "$(printf '%02d' "$n") $KEYS_STEP" env QT_QPA_PLATFORM=offscreen "$keys"
elif [ "$mode" = regen ]; then
  echo "golden: no $keys: build the target vd_golden_keys before writing the manifest" >&2
  exit 1
else
  echo "golden: no $keys in this build: the $KEYS_STEP is left out of the comparison" >&2
  grep -vF "$KEYS_STEP" "$EXPECTED" > "$TMP/expected" || true
  EXPECTED="$TMP/expected"
fi

# For a look at the files themselves: VD_GOLDEN_KEEP=FOLDER keeps the site copy and drive C:
# as the runs left them, what each run wrote (steps/NN/), and the manifest.
if [ -n "${VD_GOLDEN_KEEP:-}" ]; then
  rm -rf "$VD_GOLDEN_KEEP" && mkdir -p "$VD_GOLDEN_KEEP" && cp -a "$W/." "$VD_GOLDEN_KEEP/"
  cp -a "$TMP/steps" "$VD_GOLDEN_KEEP/steps"  # with vdacq's chromatograms in NN/recorded/
  cp "$MANIFEST" "$VD_GOLDEN_KEEP/manifest"
fi

case "$mode" in
  out) cp "$MANIFEST" "$out" ;;
  regen) cp "$MANIFEST" "$EXPECTED"; echo "golden: wrote $EXPECTED ($(wc -l < "$EXPECTED") lines)" ;;
  compare)
    if ! diff -u --label expected "$EXPECTED" --label actual "$MANIFEST"; then
      echo "golden: the written files differ from $EXPECTED (lines with - are expected, + are this build's)." >&2
      echo "golden: to see the files: VD_GOLDEN_KEEP=FOLDER keeps what each run wrote in FOLDER/steps;" >&2
      echo "golden: keep a reference build's too and diff -r the two steps folders (README.md)." >&2
      echo "golden: if the change is meant, regenerate with: tests/golden/compare.sh --regen $1" >&2
      exit 1
    fi
    echo "golden: $(wc -l < "$MANIFEST") lines as expected" ;;
esac
