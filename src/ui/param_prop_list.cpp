// Property lists over parameter trees, on wxPropertyGrid.
//
// A property does not point at its cell: trees are replaced (another profile, a task's own copy)
// while a list stays. It keeps the cell's option key as its internal name, and every edit looks
// its cell up by that key in the tree the edit belongs to, under that tree's lock, because a
// conversion worker copies the same trees.
#include "param_prop_list.h"

#include "param_edit.h"
#include "profile_list.h"
#include "startup.h"
#include "task_item.h"

#include <mutex>
#include <wx/propgrid/advprops.h>
#include <wx/propgrid/manager.h>
#include <wx/propgrid/props.h>
#include <wx/stattext.h>

namespace {
// The longest text a cell's value holds.
constexpr int kMaxValueLength = static_cast<int>(kValueChars) - 1;

// The tree an edit goes to, with the lock that guards it held while the target lives.
struct EditTarget {
    std::unique_lock<std::recursive_mutex> lock;
    CMpegStructs* root = nullptr;
    CTaskItem* task = nullptr; // set when the edit goes to this task's own tree
};

EditTarget TargetFor(CTaskItem* task) {
    EditTarget target;
    if (task) {
        std::unique_lock<std::recursive_mutex> taskLock(g_TaskLock);
        if (task->m_bUseGlobalSetting != 1 && task->m_pParamRoot) {
            target.lock = std::move(taskLock);
            target.root = task->m_pParamRoot.get();
            target.task = task;
            return target;
        }
    }
    target.lock = LockCurrentProfile();
    target.root = g_pParamRoot;
    return target;
}

// The property at `index` of the list's first group, or null.
wxPGProperty* FirstGroupItem(wxPropertyGridManager* list, unsigned index) {
    if (!list || list->GetPageCount() == 0) return nullptr;
    wxPGProperty* root = list->GetPage(0)->GetRoot();
    if (!root || root->GetChildCount() == 0) return nullptr;
    wxPGProperty* group = root->Item(0);
    return index < group->GetChildCount() ? group->Item(index) : nullptr;
}

// The text of a property value as the cell takes it: an option's label, or the typed text.
wxString ValueText(wxPGProperty* prop, const wxVariant& value) {
    if (value.IsNull()) return wxString();
    return prop->ValueToString(const_cast<wxVariant&>(value), 0);
}
} // namespace

wxPropertyGridManager* CreateHeadedPropList(wxWindow* parent, const wxRect& rect) {
    auto* list = new wxPropertyGridManager(parent, wxID_ANY, rect.GetPosition(), rect.GetSize(),
                                           wxPG_BOLD_MODIFIED | wxBORDER_SIMPLE | wxTAB_TRAVERSAL);
    // The manager lays out its description area by the width of its first size event: a rebuild
    // of its parts before that (showing the header, or the first size event itself with the area
    // on) gives the area's labels a negative width, which GTK refuses with a critical warning.
    // So it takes its size without the area, and the area after.
    list->SendSizeEvent();
    list->SetWindowStyleFlag(list->GetWindowStyleFlag() | wxPG_DESCRIPTION);
    list->AddPage();
    list->ShowHeader(true);
    list->SetColumnTitle(0, "Property");
    list->SetColumnTitle(1, "Value");
    return list;
}

wxPropertyGridManager* CreateParamPropList(wxWindow* parent, const wxRect& rect) {
    wxPropertyGridManager* list = CreateHeadedPropList(parent, rect);
    // Room for a help text of three lines; the properties take the rest.
    list->SetDescBoxHeight(list->GetCharHeight() * 4 + 8);
    return list;
}

void FillPropertyList(wxPropertyGridManager* list, CMpegStructs* root) {
    if (!list || !root) return;
    if (list->GetPageCount() == 0) list->AddPage();
    list->ClearPage(0);
    list->SelectPage(0);
    wxPGProperty* groups[3] = {};
    for (int i = 0; i < 3; ++i) {
        groups[i] = list->Append(new wxPropertyCategory(
            g_SystemSettings.m_LangTable.Lookup(kParamGroupKeys[i]), wxString::Format("group%d", i + 1)));
    }
    const int count = std::clamp<int>(root->nChildCount, 0, kMaxChildren);
    for (int i = 0; i < count; ++i) {
        CMpegStructs* child = root->pChildren[i];
        const int group = PropertyGroupOf(child);
        if (group > 0) AddNodeProperty(list, child, groups[group - 1]);
    }
    list->ExpandAll();
}

void AddNodeProperty(wxPropertyGridManager* list, CMpegStructs* node, wxPGProperty* group) {
    const wxString name = g_ParamDisplayNames[node->strCelltName];
    const CellPresentation shown = PresentCell(node);
    wxPGProperty* prop = nullptr;
    if (shown.isList) {
        wxPGChoices choices;
        for (const wxString& option : shown.options)
            choices.Add(option);
        if (shown.typable) {
            prop = new wxEditEnumProperty(name, node->strCelltName, choices, shown.value);
        } else {
            prop = new wxEnumProperty(name, node->strCelltName, choices);
            const int index = choices.Index(shown.value);
            if (index >= 0)
                prop->SetChoiceSelection(index);
            else
                prop->SetValueToUnspecified();
        }
    } else {
        prop = new wxStringProperty(name, node->strCelltName, shown.value);
    }
    prop->SetHelpString(node->Help);
    list->AppendIn(group, prop);
    prop->SetMaxLength(kMaxValueLength);
    list->EnableProperty(prop, shown.enabled);
}

void ApplyPropertyToParam(wxPGProperty* prop, CTaskItem* task, wxPropertyGridManager* list) {
    if (!prop) return;
    const wxString text = ValueText(prop, prop->GetValue());
    CellEditResult result;
    wxString shownNow;
    {
        EditTarget target = TargetFor(task);
        CMpegStructs* cell = FindCellByKey(target.root, prop->GetName());
        if (!cell) return;
        result = ApplyTextToCell(target.root, cell, text);
        if (result.aspectMode) {
            // The picture mode the conversion of this tree's tasks uses.
            if (target.task)
                target.task->m_nAspectMode = *result.aspectMode;
            else
                g_GlobalSetting.m_nAspectMode = *result.aspectMode;
        }
        shownNow = PresentCell(cell).value;
    }
    if (!list) return;
    // The list shows what the cell now holds: a refused or ignored text gives way to the old value.
    if (prop->GetValueAsString() != shownNow) {
        if (dynamic_cast<wxEditEnumProperty*>(prop) || !dynamic_cast<wxEnumProperty*>(prop))
            list->SetPropertyValue(prop, shownNow);
        else if (prop->GetChoices().Index(shownNow) >= 0)
            list->SetPropertyValueString(prop, shownNow);
    }
    if (result.aspectEnabled) {
        if (wxPGProperty* aspect = FirstGroupItem(list, 4))
            list->EnableProperty(aspect, *result.aspectEnabled);
    }
}

void CheckPropertyEdit(wxPropertyGridEvent& event, CTaskItem* task) {
    wxPGProperty* prop = event.GetProperty();
    if (!prop) return;
    const wxString text = ValueText(prop, event.GetValue());
    bool acceptable = true;
    {
        EditTarget target = TargetFor(task);
        acceptable = IsAcceptableEdit(target.root, FindCellByKey(target.root, prop->GetName()), text);
    }
    if (acceptable) return;
    event.Veto();
    // The old value comes back at once; the beep says why nothing changed.
    event.SetValidationFailureBehavior(wxPG_VFB_BEEP);
}

void SetPropListLook(wxPropertyGridManager* list, bool disabled) {
    if (!list) return;
    struct Look {
        wxColour background, text, groupBack, groupText, descBack, descText, line;
    };
    static const Look kDisabled{{236, 233, 216}, {172, 168, 153}, {236, 233, 216}, {172, 168, 153},
                                {236, 233, 216}, {172, 168, 153}, {159, 159, 255}};
    static const Look kEnabled{{255, 255, 255}, {46, 70, 165}, {237, 237, 237}, {0, 0, 0},
                               {237, 237, 237}, {128, 0, 0},   {159, 159, 255}};
    const Look& look = disabled ? kDisabled : kEnabled;
    if (wxPropertyGrid* grid = list->GetGrid()) {
        grid->SetCellBackgroundColour(look.background);
        grid->SetEmptySpaceColour(look.background);
        grid->SetCellTextColour(look.text);
        grid->SetCaptionBackgroundColour(look.groupBack);
        grid->SetMarginColour(look.groupBack);
        grid->SetCaptionTextColour(look.groupText);
        grid->SetLineColour(look.line);
    }
    // The description area is the manager's own face with its two labels on it.
    list->SetBackgroundColour(look.descBack);
    for (wxWindow* child : list->GetChildren())
        if (dynamic_cast<wxStaticText*>(child)) child->SetForegroundColour(look.descText);
    list->Refresh(true);
    list->Update();
    list->Enable(!disabled);
}
