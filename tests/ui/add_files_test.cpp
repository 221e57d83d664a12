// Adding files in the main window: the open dialog, drops, the command line and path messages,
// with the rules that skip or refuse a path, the rows they make and the probe they start.
#include "dialog_fixture.h"

#include "command_ids.h"
#include "ipc.h"
#include "open_filter.h"
#include "probe.h"
#include "profile_list.h"
#include "startup.h"
#include "task_item.h"
#include "test_media.h"

#include <gtk/gtk.h>
#include <sys/stat.h>
#include <wx/dnd.h>
#include <wx/filedlg.h>
#include <wx/timer.h>

namespace {

wxArrayString Paths(std::initializer_list<wxString> paths) {
    wxArrayString out;
    for (const wxString& p : paths)
        out.push_back(p);
    return out;
}

class AddFilesTest : public MainDialogTest {
  protected:
    void SetUp() override {
        MainDialogTest::SetUp();
        // The probe thread finds the real encoder in the application folder.
        UseRealEncoder();
        m_socket = m_dir / "ipc.sock";
        SetIpcSocketPathForTesting(m_socket);
        m_media = m_dir / "media/";
        wxMkdir(m_media);
    }
    void TearDown() override {
        WaitForProbeThreads();
        CCorvaneDlg::s_openDialogForTesting = nullptr;
        g_CmdLineFiles.clear();
        MainDialogTest::TearDown();
        SetIpcSocketPathForTesting(wxString());
        std::lock_guard<std::recursive_mutex> lock(g_TaskLock);
        g_ProbeQueue.clear();
    }

    // A real two-second clip in the media folder.
    wxString Clip(const wxString& name) {
        const wxString path = m_media + name;
        ClipOptions clipOptions;
        clipOptions.seconds = 2;
        std::string error;
        EXPECT_TRUE(MakeTestClip(std::string(path.utf8_str()), clipOptions, &error)) << error;
        return path;
    }

    // A real clip in the media folder whose name is the bytes of `name`, which need not be UTF-8.
    std::string ClipNamedInBytes(const std::string& name) {
        const std::string path = std::string(m_media.utf8_str()) + name;
        EXPECT_EQ(::rename(Clip("bad.avi").utf8_str(), path.c_str()), 0);
        return path;
    }

    // The next use of the open dialog ends with `result` and these paths; what it was built with
    // is kept.
    void ChooseInOpenDialog(int result, const wxArrayString& paths) {
        CCorvaneDlg::s_openDialogForTesting = [this, result, paths](wxFileDialog& dialog,
                                                                    wxArrayString* chosen) {
            m_shownWildcard = dialog.GetWildcard();
            m_shownTitle = dialog.GetMessage();
            m_shownStyle = dialog.GetWindowStyle();
            m_shownFilterIndex = dialog.GetFilterIndex();
            ++m_dialogUses;
            *chosen = paths;
            return result;
        };
    }

    // Paths that name no media: without the encoder their probes end at once.
    void RemoveEncoder() { wxRemoveFile(m_dir / "zarvocore.exe"); }

    int Rows() const { return m_dlg->m_wndTaskList->GetItemCount(); }
    wxString Cell(int row, int column) const { return m_dlg->m_wndTaskList->GetItemText(row, column); }
    std::vector<wxString> SourcePaths() const {
        std::vector<wxString> paths;
        for (int row = 0; row < Rows(); ++row) {
            long id = 0;
            Cell(row, 7).ToLong(&id);
            auto task = FindTask(static_cast<unsigned>(id));
            paths.push_back(task ? task->m_szSrcPath.Get() : wxString("<no task>"));
        }
        return paths;
    }
    static int Duration(int id) {
        auto task = FindTask(static_cast<unsigned>(id));
        std::lock_guard<std::recursive_mutex> lock(g_TaskLock);
        return task ? task->m_nDuration : -1;
    }
    static bool Probed(int id) {
        auto task = FindTask(static_cast<unsigned>(id));
        std::lock_guard<std::recursive_mutex> lock(g_TaskLock);
        return task && task->m_pFileInfo;
    }
    static std::vector<unsigned> Queue() {
        std::lock_guard<std::recursive_mutex> lock(g_TaskLock);
        return g_ProbeQueue;
    }
    wxString OutPath(const wxString& folder, const wxString& name) const {
        return folder + name + "." + GetProfileTargetType(g_GlobalSetting.m_szProfileName);
    }

    wxString m_socket;
    wxString m_media;
    wxString m_shownWildcard, m_shownTitle;
    long m_shownStyle = 0;
    int m_shownFilterIndex = -1;
    int m_dialogUses = 0;
};

TEST(OpenFilterTest, TableBecomesTheDialogsWildcard) {
    InitProductStrings();
    const wxString wildcard = OpenFilterToWildcard(g_pszOpenFilter);
    wxArrayString parts = wxSplit(wildcard, '|', '\0');
    ASSERT_EQ(parts.size(), 34u);
    EXPECT_EQ(parts[0], "Supported Files");
    EXPECT_EQ(wxSplit(parts[1], ';', '\0').size(), 30u);
    EXPECT_EQ(parts[4], " 3GPP Files(*.3gp)");
    EXPECT_EQ(parts[6], " 3GPP2 Files(*.3g2)");
    EXPECT_EQ(parts[32], "All files(*.*)");
    EXPECT_EQ(parts[33], "*.*");

    const wchar_t* const table[] = {L"A", L"*.a3", L"", L"B", L"*.b"};
    EXPECT_EQ(OpenFilterToWildcard(table), "A|*.[aA]3");
    EXPECT_EQ(OpenFilterToWildcard(nullptr), "");
}

TEST(OpenFilterTest, TheOpenDialogsFiltersMatchWithoutRegardToCase) {
    InitProductStrings();
    wxFileDialog dialog(nullptr, "Open", wxString(), wxString(), OpenFilterToWildcard(g_pszOpenFilter),
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog.GetHandle());
    auto matches = [](GtkFileFilter* filter, const char* name) {
        GtkFileFilterInfo info{};
        info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
        info.display_name = name;
        return gtk_file_filter_filter(filter, &info) != FALSE;
    };
    GSList* filters = gtk_file_chooser_list_filters(chooser);
    ASSERT_EQ(g_slist_length(filters), 17u);
    auto* supported = static_cast<GtkFileFilter*>(filters->data);
    auto* mpeg4 = static_cast<GtkFileFilter*>(g_slist_nth_data(filters, 9));
    g_slist_free(filters);
    EXPECT_EQ(gtk_file_chooser_get_filter(chooser), supported);
    for (const char* name : {"IMG_0042.MOV", "GOPR0001.MP4", "clip.mkv", "Clip.Avi", "a.Mp4"})
        EXPECT_TRUE(matches(supported, name)) << name;
    for (const char* name : {"notes.txt", "IMG_0042.MOV.txt", "mov"})
        EXPECT_FALSE(matches(supported, name)) << name;
    EXPECT_TRUE(matches(mpeg4, "GOPR0001.MP4"));
    EXPECT_FALSE(matches(mpeg4, "IMG_0042.MOV"));

    // A name that is not UTF-8 is shown with a note after it, which no pattern matches: its
    // bytes are matched instead.
    MatchNamesInAnyEncoding(dialog, g_pszOpenFilter);
    auto matchesBytes = [](GtkFileFilter* filter, const char* path, const char* shown) {
        GtkFileFilterInfo info{};
        info.contains = static_cast<GtkFileFilterFlags>(GTK_FILE_FILTER_FILENAME | GTK_FILE_FILTER_DISPLAY_NAME);
        info.filename = path;
        info.display_name = shown;
        return gtk_file_filter_filter(filter, &info) != FALSE;
    };
    EXPECT_TRUE(matchesBytes(supported, "/v/caf\xE9.MOV", "caf\uFFFD.MOV (invalid encoding)"));
    EXPECT_TRUE(matchesBytes(mpeg4, "/v/\xFF.mp4", "\uFFFD.mp4 (invalid encoding)"));
    EXPECT_FALSE(matchesBytes(mpeg4, "/v/caf\xE9.MOV", "caf\uFFFD.MOV (invalid encoding)"));
    EXPECT_FALSE(matchesBytes(supported, "/v/caf\xE9.MOV.txt", "caf\uFFFD.MOV.txt (invalid encoding)"));
    EXPECT_FALSE(matchesBytes(supported, "/v.mov/caf\xE9", "caf\uFFFD (invalid encoding)"));
    EXPECT_TRUE(matchesBytes(supported, "/v/clip.mkv", "clip.mkv"));
}

TEST_F(AddFilesTest, OpenDialogAddsRowsQueuesThemAndTheProbeFillsDurations) {
    OpenDialog();
    g_GlobalSetting.m_szOutDir = m_dir / "out";
    const wxString odd = Clip(wxString::FromUTF8("my \"clip\" été's.mp4"));
    const wxString plain = Clip("b.avi");
    m_dlg->m_btnConvertAll->Enable(false);
    m_dlg->m_btnConvertSelected->Enable(false);

    ChooseInOpenDialog(wxID_OK, Paths({odd, plain}));
    // The button, the command of the menus: each opens the dialog.
    m_dlg->m_btnAddFile->Click();
    EXPECT_EQ(m_dialogUses, 1);
    EXPECT_EQ(m_shownWildcard, OpenFilterToWildcard(g_pszOpenFilter));
    EXPECT_EQ(m_shownFilterIndex, 0);
    EXPECT_EQ(m_shownTitle, g_SystemSettings.m_LangTable.Lookup("@110"));
    EXPECT_FALSE(m_shownTitle.empty());
    EXPECT_TRUE((m_shownStyle & wxFD_MULTIPLE) && (m_shownStyle & wxFD_FILE_MUST_EXIST) &&
                (m_shownStyle & wxFD_OPEN));

    ASSERT_EQ(Rows(), 2);
    EXPECT_EQ(Cell(0, 0), wxString::FromUTF8("my \"clip\" été's.mp4"));
    EXPECT_EQ(Cell(0, 2), m_media);
    EXPECT_EQ(Cell(0, 4), OutPath(m_dir / "out/", wxString::FromUTF8("my \"clip\" été's")));
    EXPECT_EQ(Cell(0, 5), g_GlobalSetting.m_szProfileName);
    EXPECT_EQ(Cell(0, 6), g_GlobalSetting.m_szProfileDesc);
    EXPECT_EQ(Cell(0, 7), "1");
    EXPECT_EQ(Cell(1, 0), "b.avi");
    EXPECT_EQ(Cell(1, 7), "2");
    EXPECT_NE(Cell(1, 1), "0KB");
    EXPECT_EQ(m_dlg->m_nLastTaskId, 2);
    EXPECT_EQ(m_dlg->m_nTaskCount, 2);
    EXPECT_EQ(m_dlg->m_wndStatusBar->GetPaneText(2), "2");
    EXPECT_TRUE(m_dlg->m_btnConvertAll->IsEnabled());
    EXPECT_TRUE(m_dlg->m_btnConvertSelected->IsEnabled());
    auto task = FindTask(1);
    ASSERT_TRUE(task);
    EXPECT_EQ(task->m_szSrcPath.Get(), odd);
    EXPECT_EQ(task->m_szSrcExt.Get(), "mp4");
    EXPECT_EQ(task->m_szProfilePath.Get(), g_GlobalSetting.m_szProfilePath);
    EXPECT_EQ(task->m_nAspectMode, g_GlobalSetting.m_nAspectMode);

    // The probe thread started after the dialog takes both, in order, and fills them in.
    EXPECT_TRUE(PumpUntil([] { return Probed(1) && Probed(2); }, 60000));
    EXPECT_EQ(Duration(1), 2);
    EXPECT_EQ(Duration(2), 2);
    EXPECT_TRUE(Queue().empty());

    // The same files again add nothing; the menu command opens the dialog as well.
    EXPECT_TRUE(m_dlg->GetCommandRouter()->Execute(ID_FILE_ADD));
    EXPECT_EQ(m_dialogUses, 2);
    EXPECT_EQ(Rows(), 2);
    EXPECT_EQ(m_dlg->m_nLastTaskId, 2);
}

TEST_F(AddFilesTest, CancelAddsNothingLeavesTheButtonsAndStillStartsAProbe) {
    OpenDialog();
    const wxString clip = Clip("a.mkv");
    // A task that no probe thread has taken yet.
    AddTask(clip);
    ASSERT_EQ(Rows(), 1);
    EXPECT_FALSE(Probed(1));

    m_dlg->m_btnConvertAll->Enable(false);
    m_dlg->m_btnConvertSelected->Enable(true);
    {
        std::lock_guard<std::recursive_mutex> lock(g_TaskLock);
        g_ProbeQueue.push_back(1);
    }
    ChooseInOpenDialog(wxID_CANCEL, Paths({m_media + "never.avi"}));
    m_dlg->OnAddFile();
    EXPECT_EQ(Rows(), 1);
    EXPECT_FALSE(m_dlg->m_btnConvertAll->IsEnabled());
    EXPECT_TRUE(m_dlg->m_btnConvertSelected->IsEnabled());
    // The cancelled dialog's probe thread took what stood queued.
    EXPECT_TRUE(PumpUntil([] { return Probed(1); }, 60000));
    EXPECT_EQ(Duration(1), 2);
}

TEST_F(AddFilesTest, PathRulesDecideWhichPathsBecomeTasks) {
    OpenDialog();
    RemoveEncoder();
    g_GlobalSetting.m_szOutDir = m_dir / "out/";
    const wxString d = m_media;
    wxMkdir(d + "Video.Project");
    wxMkdir(d + "My.Clips");
    // The open dialog's way checks no existence (the dialog does); drops check none either.
    const struct {
        wxString path;
        const char* ext; // nullptr: skipped
    } cases[] = {
        {d + "Movie.MP4", "mp4"},
        {d + "README", nullptr},
        {d + "Movie.MP4", nullptr},                     // listed already
        {d + "movie.mp4", "mp4"},                       // case counts: another file
        {d + "Video.Project", "project"},               // a folder with a dot
        {d + "My.Clips/README", nullptr},               // "clips/readme" does not fit the extension field
        {d + "a.abcdefghij", "abcdefghij"},             // ten characters fit
        {d + "a.abcdefghijk", nullptr},                 // eleven do not
        {d + "trailing.", nullptr},                     // a dot with nothing after it
        {"/" + wxString('p', 992) + "/v.avi", "avi"},   // 999 characters
        {"/" + wxString('q', 993) + "/v.avi", nullptr}, // 1000: refused, never cut
        {"/" + wxString('r', 990) + ".avi", nullptr},   // its output path would not fit
    };
    int expectedRows = 0;
    for (const auto& c : cases) {
        ChooseInOpenDialog(wxID_OK, Paths({c.path}));
        m_dlg->OnAddFile();
        if (c.ext) ++expectedRows;
        ASSERT_EQ(Rows(), expectedRows) << c.path.Left(80);
        if (!c.ext) continue;
        long id = 0;
        Cell(Rows() - 1, 7).ToLong(&id);
        auto task = FindTask(static_cast<unsigned>(id));
        ASSERT_TRUE(task);
        EXPECT_EQ(task->m_szSrcPath.Get(), c.path);
        EXPECT_EQ(task->m_szSrcExt.Get(), c.ext);
    }
    EXPECT_EQ(m_dlg->m_nTaskCount, expectedRows);
    // Ids count on with no gaps for skipped paths.
    EXPECT_EQ(m_dlg->m_nLastTaskId, expectedRows);
}

TEST_F(AddFilesTest, OutputPathFollowsTheFolderAndIsMadeUnique) {
    OpenDialog();
    RemoveEncoder();
    const wxString out = m_dir / "Out";
    wxMkdir(out);
    const wxString type = GetProfileTargetType(g_GlobalSetting.m_szProfileName);
    ASSERT_FALSE(type.empty());
    WriteBytes(out + "/taken." + type, "x");
    const struct {
        wxString folder, input, expected;
    } cases[] = {
        {out, "/c/a.b.avi", out + "/a.b." + type},
        {out + "/", "/c/x/a.b.avi", out + "/a.b." + type},
        {out, "/c/taken.avi", out + "/taken_0." + type},
        {out + "/", "/c/y/taken.mkv", out + "/taken_0." + type},
    };
    for (const auto& c : cases) {
        g_GlobalSetting.m_szOutDir = c.folder;
        m_dlg->OnDropFiles(Paths({c.input}));
        ASSERT_GT(Rows(), 0);
        EXPECT_EQ(Cell(Rows() - 1, 4), c.expected) << c.input;
        EXPECT_EQ(FindTask(m_dlg->m_nLastTaskId)->m_szOutPath.Get(), c.expected);
    }
}

TEST_F(AddFilesTest, OpenDialogSelectionMustFitItsBuffer) {
    OpenDialog();
    RemoveEncoder();
    const wxString folder = m_dir / "many";
    auto selection = [&](int count) {
        wxArrayString paths;
        for (int i = 0; i < count; ++i)
            paths.push_back(folder + "/" + wxString::Format("%s%04d.avi", wxString('n', 91), i));
        return paths;
    };
    // 100 characters a name: 250 names and the folder fit 26,000 characters, 260 do not.
    m_dlg->m_btnConvertAll->Enable(false);
    ChooseInOpenDialog(wxID_OK, selection(260));
    m_dlg->OnAddFile();
    EXPECT_EQ(Rows(), 0);
    EXPECT_FALSE(m_dlg->m_btnConvertAll->IsEnabled());
    ChooseInOpenDialog(wxID_OK, selection(250));
    m_dlg->OnAddFile();
    EXPECT_EQ(Rows(), 250);
    EXPECT_TRUE(m_dlg->m_btnConvertAll->IsEnabled());
}

TEST_F(AddFilesTest, CommandLineFilesAreAddedAtStartInOrderAndProbed) {
    const wxString first = Clip("first clip.avi");
    const wxString second = Clip(wxString::FromUTF8("zweite \"Datei\".mp4"));
    WriteBytes(m_media + "noext", "x");
    g_CmdLineFiles = {"  " + first + " \t", m_media + "missing.avi", m_media + "noext", second};
    OpenDialog();
    EXPECT_EQ(SourcePaths(), (std::vector<wxString>{first, second}));
    EXPECT_EQ(Cell(0, 0), "first clip.avi");
    EXPECT_EQ(m_dlg->m_nTaskCount, 2);
    // Probed as a dropped file is, without a run or File Property asking for it.
    EXPECT_TRUE(PumpUntil([] { return Probed(1) && Probed(2); }, 60000));
    EXPECT_EQ(Duration(1), 2);
    EXPECT_EQ(Duration(2), 2);
    EXPECT_TRUE(Queue().empty());
}

TEST_F(AddFilesTest, DroppedFilesAreAddedAndProbed) {
    OpenDialog();
    const wxString clip = Clip(wxString::FromUTF8("片段 1.mov"));
    m_dlg->m_btnConvertAll->Enable(false);
    // The window's own drop target receives the drop.
    auto* target = dynamic_cast<wxFileDropTarget*>(m_dlg->GetDropTarget());
    ASSERT_TRUE(target);
    const wxString longest = "/" + wxString('d', 506) + ".avi"; // 511 characters
    const wxString tooLong = "/" + wxString('e', 507) + ".avi"; // 512: would arrive cut
    EXPECT_TRUE(target->OnDropFiles(
        10, 10, Paths({clip, m_media + "gone.avi", longest, tooLong, m_media + "noext"})));
    EXPECT_EQ(SourcePaths(), (std::vector<wxString>{clip, m_media + "gone.avi", longest}));
    EXPECT_FALSE(m_dlg->m_btnConvertAll->IsEnabled());
    EXPECT_TRUE(PumpUntil([] { return Probed(1); }, 60000));
    EXPECT_EQ(Duration(1), 2);
    // A file that is not there is probed as well, and gets nothing.
    EXPECT_TRUE(PumpUntil([] { return Probed(2); }, 60000));
    EXPECT_EQ(Duration(2), 0);
}

TEST_F(AddFilesTest, ADroppedFileWhoseNameIsNotUtf8IsRefusedWithAMessage) {
    OpenDialog();
    m_answers->Reset();
    const wxString good = Clip("good.avi");
    // A real clip whose name holds a Latin-1 "é" and a byte 0xFF.
    const std::string bad = ClipNamedInBytes("caf\xE9 \xFF.avi");
    // The drop as a file manager sends it: a URI list of the names' bytes.
    std::string uris;
    for (const std::string& name : {std::string(good.utf8_str()), bad}) {
        gchar* uri = g_filename_to_uri(name.c_str(), nullptr, nullptr);
        ASSERT_TRUE(uri);
        uris += std::string(uri) + "\r\n";
        g_free(uri);
    }
    // The window's drop target reads the list with its own data object, as a drop does.
    auto* target = dynamic_cast<wxFileDropTarget*>(m_dlg->GetDropTarget());
    ASSERT_TRUE(target);
    auto* data = dynamic_cast<wxFileDataObject*>(target->GetDataObject());
    ASSERT_TRUE(data);
    ASSERT_TRUE(data->SetData(wxDataFormat(wxDF_FILENAME), uris.size() + 1, uris.c_str()));
    EXPECT_TRUE(target->OnDropFiles(10, 10, data->GetFilenames()));

    // The file is not taken for another name: no task but the good one, and a message naming it.
    EXPECT_EQ(SourcePaths(), std::vector<wxString>{good});
    ASSERT_TRUE(PumpUntil([this] { return !m_answers->Texts().empty(); }, 5000));
    // Its bad bytes read as such, not as the U+FFFD that a valid name may hold.
    const CLangTable& lang = g_SystemSettings.m_LangTable;
    EXPECT_EQ(m_answers->Texts(), std::vector<wxString>{lang.Lookup("@331") + "\n" + lang.Lookup("@333") + "\n\n" +
                                                        m_media + "caf\\xE9 \\xFF.avi"});
    EXPECT_FALSE(lang.Lookup("@331").empty());
    EXPECT_FALSE(lang.Lookup("@333").empty());
}

TEST_F(AddFilesTest, TheOpenDialogNamesAChosenFileWhoseNameIsNotUtf8) {
    OpenDialog();
    m_answers->Reset();
    const wxString good = Clip("good.avi");
    const std::string bad = ClipNamedInBytes("caf\xE9.avi");

    // The real chooser: once it runs, both files are picked in it and it is accepted.
    // wx keeps no window object of its own for the chooser: it is found among GTK's windows.
    class CChooserDriver : public wxTimer {
      public:
        explicit CChooserDriver(std::function<void(GtkWidget*)> pick) : m_pick(std::move(pick)) { Start(20); }
        void Notify() override {
            GList* windows = gtk_window_list_toplevels();
            GtkWidget* found = nullptr;
            for (GList* item = windows; item && !found; item = item->next) {
                auto* widget = static_cast<GtkWidget*>(item->data);
                if (GTK_IS_FILE_CHOOSER(widget) && gtk_widget_get_visible(widget)) found = widget;
            }
            g_list_free(windows);
            if (!found) return;
            Stop();
            m_pick(found);
        }

      private:
        std::function<void(GtkWidget*)> m_pick;
    };
    bool picked = false;
    CChooserDriver driver([&](GtkWidget* window) {
        picked = true;
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(window);
        gtk_file_chooser_set_current_folder(chooser, m_media.utf8_str());
        // Such a name shows as "caf\uFFFD.avi (invalid encoding)": the default filter lists it too.
        GSList* filters = gtk_file_chooser_list_filters(chooser);
        EXPECT_EQ(gtk_file_chooser_get_filter(chooser), filters->data);
        g_slist_free(filters);
        auto chosen = [chooser] {
            GSList* names = gtk_file_chooser_get_filenames(chooser);
            const guint count = g_slist_length(names);
            g_slist_free_full(names, g_free);
            return count;
        };
        // The media folder holds the two clips alone: both are picked once it has been read.
        PumpUntil(
            [&] {
                gtk_file_chooser_select_all(chooser);
                return chosen() == 2;
            },
            10000);
        EXPECT_EQ(chosen(), 2u);
        gtk_dialog_response(GTK_DIALOG(window), GTK_RESPONSE_ACCEPT);
    });
    m_dlg->m_btnAddFile->Click();
    driver.Stop();
    ASSERT_TRUE(picked);

    EXPECT_EQ(SourcePaths(), std::vector<wxString>{good});
    ASSERT_TRUE(PumpUntil([this] { return !m_answers->Texts().empty(); }, 5000));
    const CLangTable& lang = g_SystemSettings.m_LangTable;
    EXPECT_EQ(m_answers->Texts(), std::vector<wxString>{lang.Lookup("@331") + "\n" + lang.Lookup("@333") + "\n\n" +
                                                        m_media + "caf\\xE9.avi"});
}

TEST_F(AddFilesTest, NewRowsCountAsSelectedAndALargeDropComesInSlices) {
    OpenDialog();
    RemoveEncoder();
    CStatusBarEx* bar = m_dlg->m_wndStatusBar;
    auto* target = dynamic_cast<wxFileDropTarget*>(m_dlg->GetDropTarget());
    ASSERT_TRUE(target);
    EXPECT_TRUE(target->OnDropFiles(10, 10, Paths({m_media + "a.avi", m_media + "b.avi"})));
    EXPECT_EQ(bar->GetPaneText(2), "2");
    EXPECT_EQ(bar->GetPaneText(3), "2"); // new rows come selected
    const wxString c = Clip("c.mp4");
    EXPECT_TRUE(SendIpcMessage(m_socket, IpcMessageKind::AddFile, c));
    ASSERT_TRUE(PumpUntil([this] { return Rows() == 3; }, 5000));
    EXPECT_EQ(bar->GetPaneText(3), "3");

    // A drop of 600 paths: the first part before the handler returns, the rest on later turns
    // of the event loop, in order; the panes show the whole counts.
    wxArrayString many;
    for (int i = 0; i < 600; ++i)
        many.push_back(m_media + wxString::Format("many%04d.avi", i));
    EXPECT_TRUE(target->OnDropFiles(10, 10, many));
    EXPECT_GE(Rows(), 3 + 256);
    ASSERT_TRUE(PumpUntil([this] { return Rows() == 603 && !m_dlg->HasPendingAdds(); }, 60000));
    EXPECT_EQ(Cell(602, 0), "many0599.avi");
    EXPECT_EQ(bar->GetPaneText(2), "603");
    EXPECT_EQ(bar->GetPaneText(3), "603");
    EXPECT_EQ(m_dlg->m_nTaskCount, 603);
}

TEST_F(AddFilesTest, FilesThatNeverAnswerDoNotKeepLaterFilesFromBeingProbed) {
    SetProbeStallBoundForTesting(std::chrono::seconds(1));
    OpenDialog();
    // One FIFO more than probes run side by side, sent by another program, then a good clip.
    const int fifos = static_cast<int>(MaxProbeThreads()) + 1;
    for (int i = 0; i < fifos; ++i) {
        const wxString fifo = m_media + wxString::Format("fifo%d.mp4", i);
        ASSERT_EQ(::mkfifo(fifo.utf8_str(), 0600), 0);
        EXPECT_TRUE(SendIpcMessage(m_socket, IpcMessageKind::AddFile, fifo));
    }
    EXPECT_TRUE(SendIpcMessage(m_socket, IpcMessageKind::AddFile, Clip("good.mp4")));
    ASSERT_TRUE(PumpUntil([&] { return Rows() == fifos + 1; }, 10000));
    const bool probed = PumpUntil(
        [&] {
            for (int id = 1; id <= fifos + 1; ++id)
                if (!Probed(id)) return false;
            return true;
        },
        120000);
    SetProbeStallBoundForTesting(std::chrono::milliseconds(0));
    ASSERT_TRUE(probed);
    EXPECT_EQ(Duration(fifos + 1), 2);
    for (int id = 1; id <= fifos; ++id)
        EXPECT_EQ(Duration(id), 0) << id; // as a file that cannot be read
}

TEST_F(AddFilesTest, PathMessagesAddFilesThroughTheSocket) {
    const wxString a = Clip(wxString::FromUTF8("ä \"b\" c.avi"));
    const wxString b = Clip("b.mp4");
    // A real file whose path is one character too long for the add-file message.
    const wxString longName = m_media + wxString('L', 255 - m_media.length() - 4) + ".avi";
    ASSERT_EQ(longName.length(), 255u);
    WriteBytes(longName, "x");
    OpenDialog();
    struct stat st {};
    ASSERT_EQ(::lstat(m_socket.utf8_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    EXPECT_TRUE(SendIpcMessage(m_socket, IpcMessageKind::CopyData, " " + a + " "));
    EXPECT_TRUE(SendIpcMessage(m_socket, IpcMessageKind::AddFile, longName)); // refused: too long
    EXPECT_TRUE(SendIpcMessage(m_socket, IpcMessageKind::CopyData, ""));      // empty: nothing
    EXPECT_TRUE(SendIpcMessage(m_socket, IpcMessageKind::AddFile, m_media + "missing.avi"));
    EXPECT_TRUE(SendIpcMessage(m_socket, IpcMessageKind::AddFile, b));
    EXPECT_TRUE(SendIpcMessage(m_socket, IpcMessageKind::CopyData, longName)); // a copy-data block holds it
    ASSERT_TRUE(PumpUntil([this] { return Rows() == 3; }, 5000));
    PumpFor(100);
    EXPECT_EQ(SourcePaths(), (std::vector<wxString>{a, b, longName}));
    // Both messages' files are probed as dropped ones are.
    EXPECT_TRUE(PumpUntil([] { return Probed(1) && Probed(2) && Probed(3); }, 60000));
    EXPECT_EQ(Duration(1), 2);
    EXPECT_EQ(Duration(2), 2);
    EXPECT_EQ(Duration(3), 0); // not media

    // The handlers themselves, with what a sender may get wrong.
    EXPECT_EQ(m_dlg->OnAddFileMessage(EncodeUtf16(b, false)), 0); // no terminating zero
    EXPECT_FALSE(m_dlg->OnCopyData(std::string("\x00\xD8", 2)));  // a lone surrogate
    EXPECT_EQ(Rows(), 3);

    // The socket goes with the window.
    CloseDialog();
    EXPECT_NE(::lstat(m_socket.utf8_str(), &st), 0);
}

} // namespace
