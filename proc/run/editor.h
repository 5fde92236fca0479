// The manual marking editor: deleting, inserting and moving peaks, forming and dissolving
// groups of unresolved peaks, and stretching the marking onto the reference peak. A small
// state machine on ViewState (2 editor, 3 group marking) and ClickMode; each command returns
// what the main window has to show, and clicks act at the ruler column.
#pragma once
#include <exception>
#include <string>
#include <vector>

#include "proc/core/state.h"

namespace vd::proc {

// What lives from the first to the last click of one command.
struct EditorSession {
    int Target = 0;  // k: the peak being inserted or corrected
    int First = 0;   // f: the first peak of a group being formed
    // Rows Target.. moved down for an insertion whose right boundary is not given yet, and
    // the peak count they were moved at; an abandoned insertion moves them back.
    bool InsertPending = false;
    int InsertCount = 0;
};

// Which set of controls the window shows.
enum class EditorPanels {
    Unchanged,
    Editor,  // Panel4 in place of Panel2 with all its buttons, Label4 shown
    Groups,  // Panel4 without "A", "C", "G", Label4 shown
    Plain,   // Panel2 back, Panel4 and Label4 hidden
};

struct EditorReply {
    bool Acted = false;  // the command or click did something
    EditorPanels Panels = EditorPanels::Unchanged;
    std::string Prompt;  // Label4 (cp1251) when Acted
    bool Redraw = false;
    bool HideSubstanceBox = false;     // a click on the plot closes the grid's substance box
    bool GroupModeling = false;        // the click belongs to the group modeling (ClickMode 88)
    std::vector<std::string> Notices;  // information boxes (cp1251), in order
    // An input/output error of identification after the edit: the reply is complete, the
    // window shows it and then reports the error as any handler does.
    std::exception_ptr Failure;
};

// Label4 for the state as it stands: the command's prompt, or the editor's title.
std::string EditorPrompt(const ViewStateRecord& v);
// The two titles of Label4.
std::string EditorTitle();  // "Исправление разметки"
std::string GroupsTitle();  // "Группы пиков"

// K: the plain view to the editor, the editor or group marking back to the plain view.
EditorReply ToggleEditor(ProcState& st, EditorSession& ed);
// Esc and the processing run: back to the plain view when the editor is on. A group left
// open (a 'B' without its 'E') is closed as the baseline step closes it, so the marking that
// is saved and processed has whole groups.
EditorReply LeaveEditor(ProcState& st, EditorSession& ed);
// G: group marking.
EditorReply GroupMarking(ProcState& st, EditorSession& ed);
// D, I, C, A: the commands that wait for clicks.
EditorReply DeleteCommand(ProcState& st, EditorSession& ed);
EditorReply InsertCommand(ProcState& st, EditorSession& ed);
EditorReply CorrectCommand(ProcState& st, EditorSession& ed);
EditorReply ReferenceCommand(ProcState& st, EditorSession& ed);
// A click on the plot at MouseColumn (the press has already moved the ruler there).
EditorReply EditorClick(ProcState& st, EditorSession& ed);

// The working point a click at MouseColumn points at.
int ClickedPoint(const ViewStateRecord& v);

}  // namespace vd::proc
