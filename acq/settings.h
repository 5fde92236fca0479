// The acquisition settings files of the folder "space": pers, regadc, timer.dat, uslow.dat,
// regim.dat, regimc.dat, rsv.dat, startbit, the stored methods "metn" and the list files.
// Every reader throws rtl::InOutError on a missing or short file; a number that does not
// parse reads as 0.
#pragma once
#include <string>
#include <vector>

#include "acq/acq_state.h"

namespace vd::acq {

// pers (with regadc and timer.dat when pers has its line 18).
void ReadSettings(AcqState& st);
uint16_t BoardVersionOf(const std::string& persLine18);
// The 18 lines a calibration writes into pers, from the state and the measured gains.
std::vector<std::string> PersLines(const SiteSettings& s, const double gain[2]);
// Rewrites pers keeping the old one as pers.bak (a missing pers.bak is no obstacle).
void WritePers(AcqState& st);
void WriteRegAdc(AcqState& st);

// regn.txt, uslow.dat, regim.dat, regimc.dat, rsv.dat, startbit into the state and the cells.
void LoadConditionsFiles(AcqState& st);
void SaveConditions(const AcqState& st);

// Grid texts of rows 13 to 18 from the state, as LoadConditions shows them.
std::string DurationCell(uint16_t seconds);  // 6:1 minutes
std::string PolarityCell(uint8_t polarity);
std::string FactorCell(double factor);
std::string StartButtonCell(uint8_t mask);
uint8_t MaskOfButton(char digit);

// List files of the list rows.
std::vector<std::string> ReadList(const AcqState& st, int row, std::size_t limit = 0);
std::string ListItem(const AcqState& st, int row, int number);             // "" when there is none
int ListPosition(const AcqState& st, int row, const std::string& text);    // count + 1 if absent
int AppendListItem(const AcqState& st, int row, const std::string& text);  // its new number

// Stored methods.
std::vector<std::string> MethodNames(const AcqState& st);  // at most 64
void LoadConditionsMethod(AcqState& st, int c, const std::string& name);
void SaveConditionsMethod(AcqState& st, int c, const std::string& name);
void DeleteMethod(AcqState& st, const std::string& name);

// Data folders below WorkDir/DATA.
fs::path DataDir(const AcqState& st);
fs::path ChannelFolder(const AcqState& st, int c);
bool DataFolderExists(const AcqState& st, int c);
std::vector<std::string> DataFolderNames(const AcqState& st);  // with "." and "..", at most 64

}  // namespace vd::acq
