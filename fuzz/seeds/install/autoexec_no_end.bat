cls
mode co80
cd\nowhere
prompt $p$g