// Parameter trees in property lists: filling a list from a tree, writing an edited property back
// into its cell, and the list's two looks.
#pragma once

#include <wx/gdicmn.h>

struct CMpegStructs;
struct CTaskItem;
class wxPGProperty;
class wxPropertyGridEvent;
class wxPropertyGridManager;
class wxWindow;

// Creates a property list over `rect` of `parent` with the header "Property" and "Value", a
// description area and changed values in bold.
wxPropertyGridManager* CreateHeadedPropList(wxWindow* parent, const wxRect& rect);

// The list of the two dialogs: a headed list whose description area holds three lines of help.
wxPropertyGridManager* CreateParamPropList(wxWindow* parent, const wxRect& rect);

// Shows the tree of `root` in three groups; a null root leaves the list as it is. Each property
// keeps its cell's option key as its internal name.
void FillPropertyList(wxPropertyGridManager* list, CMpegStructs* root);

// Builds the property of one cell and adds it to `group`.
void AddNodeProperty(wxPropertyGridManager* list, CMpegStructs* node, wxPGProperty* group);

// Writes the changed property's value into its cell: the task's own tree when `task` has settings
// of its own, else the current profile's tree. The property then shows what its cell holds.
void ApplyPropertyToParam(wxPGProperty* prop, CTaskItem* task, wxPropertyGridManager* list);

// The change-pending check of a list: refuses (vetoes) a value that its cell cannot take, so the
// property keeps its old value.
void CheckPropertyEdit(wxPropertyGridEvent& event, CTaskItem* task);

// The list's colours (enabled or disabled set) and enabled state, redrawn at once.
void SetPropListLook(wxPropertyGridManager* list, bool disabled);
