// The main window in the current language: every text changes with the language, missing keys
// give empty texts, the language items are ticked one at a time.
#include "dialog_fixture.h"

#include "command_ids.h"
#include "ini.h"
#include "language_font.h"
#include "startup.h"

#include <gtk/gtk.h>
#include <pango/pangocairo.h>
#include <wx/dialog.h>
#include <wx/fontutil.h>
#include <wx/menu.h>
#include <wx/stattext.h>

namespace {
wxString Lookup(const char* key) { return g_SystemSettings.m_LangTable.Lookup(key); }

// Drops the lines of `keys` from a language file.
void RemoveKeys(const wxString& file, const std::vector<std::string>& keys) {
    std::string text = ReadBytes(file), kept;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(pos, end - pos);
        bool drop = false;
        for (const std::string& key : keys) drop = drop || line.rfind(key + "=", 0) == 0;
        if (!drop) kept += line + "\n";
        pos = end + 1;
    }
    WriteBytes(file, kept);
}
} // namespace

TEST_F(MainDialogTest, EveryTextFollowsTheLanguage) {
    OpenDialog();
    const std::vector<wxString> english = VisibleTexts();
    for (const wxString& text : english) EXPECT_FALSE(text.empty());

    // German, then Chinese: each text is the new file's, and nearly all differ from English.
    for (int index : {5, 1}) {
        SCOPED_TRACE(index);
        m_dlg->ChangeLanguage(index);
        PumpFor(20);
        EXPECT_EQ(g_SystemSettings.GetLanguageIndex(), index);
        const std::vector<wxString> texts = VisibleTexts();
        ASSERT_EQ(texts.size(), english.size());
        int changed = 0;
        for (size_t i = 0; i < texts.size(); ++i) changed += texts[i] != english[i];
        EXPECT_GE(changed, int(texts.size()) - 3);

        EXPECT_EQ(m_dlg->m_btnAddFile->GetLabel(), Lookup("@21"));
        EXPECT_EQ(m_dlg->GetDlgItem(1048)->GetLabel(), Lookup("@29"));
        EXPECT_EQ(m_dlg->m_btnConvertAll->GetToolTipText(), Lookup("@34"));
        EXPECT_EQ(m_dlg->m_btnSetStop->GetToolTipText(), Lookup("@54"));
        // Hidden controls get their texts too.
        EXPECT_EQ(m_dlg->m_btnUp->GetLabel(), Lookup("@148"));
        EXPECT_EQ(m_dlg->m_wndStatusBar->GetPaneText(1), Lookup("@106"));
        EXPECT_EQ(m_dlg->m_wndMenuBar->GetPopupTitle(0), Lookup("@119"));
        EXPECT_EQ(m_dlg->m_wndMenuBar->GetPopupTitle(3), Lookup("@136"));
        EXPECT_EQ(m_dlg->m_wndMenuBar->GetItemText(ID_PERSONAL_SET), Lookup("@128"));
        EXPECT_EQ(m_dlg->m_wndMenuBar->GetItemText(ID_APP_EXIT), Lookup("@123"));
        // Items without a key keep their resource texts.
        EXPECT_EQ(m_dlg->m_wndMenuBar->GetItemText(ID_LANG_GERMAN), "&German");
        EXPECT_EQ(m_dlg->m_wndMenuBar->GetItemText(ID_VIEW_APPLOOK_2007_BLACK), "B&lack Style");
        // The caption is the product title in every language.
        EXPECT_EQ(m_dlg->GetTitle(), "Zarvo Clipshift");
    }

    // The submenus' titles follow as well.
    bool checked = false;
    ASSERT_TRUE(OpenMenuWith(2, [&](wxMenu* menu) {
        std::vector<wxString> labels = Labels(menu);
        EXPECT_NE(std::find(labels.begin(), labels.end(), Lookup("@132")), labels.end());
        EXPECT_NE(std::find(labels.begin(), labels.end(), Lookup("@166")), labels.end());
        checked = menu->IsChecked(ToWxId(ID_LANG_CHINESE_SIMPLIFIED));
    }));
    EXPECT_TRUE(checked);

    // The context menu is in the new language the next time it opens.
    std::vector<wxString> labels;
    ASSERT_TRUE(ContextMenuWith(m_dlg->m_wndTaskList->GetScreenRect().GetPosition() + wxPoint(10, 40),
                                [&](wxMenu* menu) { labels = Labels(menu); }));
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels[0], Lookup("@120"));
    EXPECT_EQ(labels[3], Lookup("@128"));
}

TEST_F(MainDialogTest, LanguageCommandsSwitchAndTickOneItem) {
    OpenDialog();
    const struct {
        int id;
        int index;
        const char* file;
    } commands[] = {
        {ID_LANG_ENGLISH, 0, "English.ini"},           {ID_LANG_CHINESE_SIMPLIFIED, 1, "ChineseSimplified.ini"},
        {ID_LANG_JAPANESE, 2, "Japanese.ini"},         {ID_LANG_CHINESE_TRADITIONAL, 3, "ChineseTraditional.ini"},
        {ID_LANG_FRENCH, 4, "French.ini"},             {ID_LANG_GERMAN, 5, "German.ini"},
        {ID_LANG_SPANISH, 6, "Spanish.ini"},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(m_dlg->GetCommandRouter()->Execute(c.id));
        EXPECT_EQ(g_SystemSettings.GetLanguageIndex(), c.index);
        EXPECT_EQ(GetPrivateProfileString("SYSTEM", "DefauitLan", "", 250, m_dir.Path() + "ZarvoSoft.ini"), c.file);
        int ticks = 0;
        for (const auto& other : commands) {
            CCmdUI ui(other.id);
            ASSERT_TRUE(m_dlg->GetCommandRouter()->Update(&ui));
            EXPECT_TRUE(ui.m_bCheckSet);
            EXPECT_FALSE(ui.m_bEnableSet) << "language items are never disabled";
            ticks += ui.m_bChecked;
            EXPECT_EQ(ui.m_bChecked, other.id == c.id);
        }
        EXPECT_EQ(ticks, 1);
    }
    // Choosing the ticked language again applies the same texts once more.
    const std::vector<wxString> before = VisibleTexts();
    m_dlg->ChangeLanguage(6);
    EXPECT_EQ(VisibleTexts(), before);
}

TEST_F(MainDialogTest, MissingKeysGiveEmptyTexts) {
    RemoveKeys(m_dir.Path() + "Lang/English.ini", {"@21", "@34", "@106", "@13", "@119", "@133", "@117", "@118"});
    OpenDialog();
    EXPECT_EQ(m_dlg->m_btnAddFile->GetLabel(), "");
    EXPECT_EQ(m_dlg->m_btnConvertAll->GetToolTipText(), "");
    EXPECT_EQ(m_dlg->m_wndStatusBar->GetPaneText(1), "");
    EXPECT_EQ(m_dlg->m_wndStatusBar->GetPaneText(2), "");
    wxListItem column;
    column.SetMask(wxLIST_MASK_TEXT);
    m_dlg->m_wndTaskList->GetColumn(0, column);
    EXPECT_EQ(column.GetText(), "");
    // A menu item cannot be empty: it shows blank.
    EXPECT_EQ(m_dlg->m_wndMenuBar->GetPopupTitle(0).Strip(wxString::both), "");
    // "&English" shows blank too: it shows blank, and "&English" is still ticked.
    EXPECT_EQ(m_dlg->m_wndMenuBar->GetItemText(ID_LANG_ENGLISH).Strip(wxString::both), "");
    CCmdUI ui(ID_LANG_ENGLISH);
    m_dlg->GetCommandRouter()->Update(&ui);
    EXPECT_TRUE(ui.m_bChecked);
    // The others are there.
    EXPECT_EQ(m_dlg->m_btnDelete->GetLabel(), "Delete");

    // A language whose file is missing empties every text without failing.
    wxRemoveFile(m_dir.Path() + "Lang/French.ini");
    m_dlg->ChangeLanguage(4);
    EXPECT_EQ(m_dlg->m_btnDelete->GetLabel(), "");
    EXPECT_EQ(m_dlg->m_wndMenuBar->GetPopupTitle(1).Strip(wxString::both), "");
    EXPECT_TRUE(m_dlg->IsShown());
}

TEST_F(MainDialogTest, CountPanesShowTheKeysWhileEmptyThenTheCounts) {
    OpenDialog();
    CStatusBarEx* bar = m_dlg->m_wndStatusBar;
    EXPECT_EQ(bar->GetPaneText(2), Lookup("@117"));
    EXPECT_EQ(bar->GetPaneText(3), Lookup("@118"));
    AddTask(m_dir.Path() + "a.avi");
    AddTask(m_dir.Path() + "b.avi");
    m_dlg->m_nSelCount = 1;
    m_dlg->UpdateStatusPanes();
    EXPECT_EQ(bar->GetPaneText(2), "2");
    EXPECT_EQ(bar->GetPaneText(3), "1");
    // The narrow panes keep their width whatever they show.
    const int width = bar->GetPaneWidth(2);
    m_dlg->m_nTaskCount = 12345;
    m_dlg->UpdateStatusPanes();
    EXPECT_EQ(bar->GetPaneWidth(2), width);
    m_dlg->m_nTaskCount = 2;
    m_dlg->OnSelectAll();
    m_dlg->OnDelete();
    EXPECT_EQ(bar->GetPaneText(2), Lookup("@117"));
    EXPECT_EQ(bar->GetPaneText(3), Lookup("@118"));
}

TEST_F(MainDialogTest, ALanguageChosenFromTheBarsOwnPopupReachesTheBarAtOnce) {
    OpenDialog();
    CMenuBarCtrl* bar = m_dlg->m_wndMenuBar;
    // View > Set Language > a language, by the keyboard and then by the mouse on the bar's title;
    // nothing else opens a popup afterwards. The mnemonics are the current language's:
    // "&Set Language" in English, "语言(&L)" in Chinese.
    const struct {
        bool mouse;
        const char* keys;
        int index;
    } ways[] = {{false, "SC", 1}, {true, "LE", 0}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.mouse ? "mouse" : "keyboard");
        ASSERT_TRUE(ChooseFromPopup(2, 'V', way.mouse, way.keys));
        EXPECT_EQ(g_SystemSettings.GetLanguageIndex(), way.index);
        EXPECT_EQ(bar->GetPopupTitle(0), Lookup("@119"));
        EXPECT_EQ(bar->GetPopupTitle(2), Lookup("@130"));
        EXPECT_EQ(bar->GetItemText(ID_APP_EXIT), Lookup("@123"));
        EXPECT_EQ(m_dlg->m_btnAddFile->GetLabel(), Lookup("@21"));
    }
}

namespace {
// The family that draws the first CJK character of `layout`, or empty when it holds none.
std::string CjkFamily(PangoLayout* layout) {
    const char* text = pango_layout_get_text(layout);
    std::string family;
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    do {
        const PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
        if (!run || g_utf8_get_char(text + run->item->offset) < 0x2E80) continue;
        PangoFontDescription* desc = pango_font_describe(run->item->analysis.font);
        family = pango_font_description_get_family(desc);
        pango_font_description_free(desc);
        break;
    } while (pango_layout_iter_next_run(iter));
    pango_layout_iter_free(iter);
    return family;
}

// What a GTK label draws its CJK text with.
std::string LabelCjkFamily(wxWindow* label) {
    return CjkFamily(gtk_label_get_layout(GTK_LABEL(label->GetHandle())));
}

// What wx draws `text` with in the window's font, as our self-drawn controls do.
std::string DrawnCjkFamily(wxWindow* window, const wxString& text) {
    PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_font_description(layout, window->GetFont().GetNativeFontInfo()->description);
    pango_layout_set_text(layout, text.utf8_str(), -1);
    const std::string family = CjkFamily(layout);
    g_object_unref(layout);
    g_object_unref(context);
    return family;
}
} // namespace

TEST_F(MainDialogTest, ChineseAndJapaneseTextsAreDrawnInTheirOwnGlyphForms) {
    OpenDialog();
    wxWindow* label = m_dlg->GetDlgItem(1048);
    // The menu bar's popups are GTK's menus: the label of the Exit item.
    auto menuFamily = [this] {
        std::string family;
        EXPECT_TRUE(OpenMenuWith(0, [&](wxMenu* menu) {
            wxMenuItem* exit = menu->FindItem(ToWxId(ID_APP_EXIT));
            GtkWidget* child = exit ? gtk_bin_get_child(GTK_BIN(exit->GetMenuItem())) : nullptr;
            if (child && GTK_IS_LABEL(child)) family = CjkFamily(gtk_label_get_layout(GTK_LABEL(child)));
        }));
        return family;
    };
    const double size = m_dlg->m_btnAddFile->GetFont().GetFractionalPointSize();
    const wxString kanji = wxString::FromUTF8("确认退出");
    // Chinese, Japanese, then English again, each chosen from the bar's own popup.
    const struct {
        const char* keys;
        const char* family;
    } steps[] = {{"SC", "Noto Sans CJK SC"}, {"LJ", "Noto Sans CJK JP"}, {"LE", nullptr}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.keys);
        ASSERT_TRUE(ChooseFromPopup(2, 'V', false, step.keys));
        EXPECT_EQ(m_dlg->m_btnAddFile->GetFont().GetFractionalPointSize(), size) << "the user's size stays";
        if (!step.family) {
            // English takes the desktop's font as it is.
            EXPECT_EQ(GetLanguageFontFamily(), "");
            EXPECT_EQ(m_dlg->m_btnAddFile->GetFont().GetFaceName().Find("CJK"), wxNOT_FOUND);
            continue;
        }
        EXPECT_EQ(DrawnCjkFamily(label, label->GetLabel()), step.family);
        EXPECT_EQ(menuFamily(), step.family);
        EXPECT_EQ(DrawnCjkFamily(m_dlg->m_btnAddFile, m_dlg->m_btnAddFile->GetLabel()), step.family);
        EXPECT_EQ(DrawnCjkFamily(m_dlg->m_wndTaskList, kanji), step.family);
        // A dialog opened afterwards lays its texts out the same way.
        wxDialog probe(m_dlg, wxID_ANY, "");
        auto* text = new wxStaticText(&probe, wxID_ANY, kanji);
        probe.Show();
        PumpFor(50);
        EXPECT_EQ(LabelCjkFamily(text), step.family);
    }
}

TEST_F(MainDialogTest, ThePreviewTimeFitsItsLabelWholeInChineseAndJapanese) {
    // A Chinese or Japanese face's line is taller than a Latin one's: the label's text must fit its
    // place from top to bottom as well as across, in every language chosen from the bar's popup.
    OpenDialog();
    for (int id : {ID_LANG_JAPANESE, ID_LANG_CHINESE_SIMPLIFIED, ID_LANG_CHINESE_TRADITIONAL, ID_LANG_ENGLISH}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(OpenMenuWith(2, [id](wxMenu* menu) { menu->SendEvent(ToWxId(id)); }));
        PumpFor(50);
        wxWindow* time = m_dlg->m_stcTime;
        const wxSize text = time->GetTextExtent(time->GetLabel());
        EXPECT_LE(text.y, time->GetSize().y) << time->GetFont().GetNativeFontInfoDesc();
        EXPECT_LE(text.x, time->GetSize().x) << time->GetFont().GetNativeFontInfoDesc();
    }
}
