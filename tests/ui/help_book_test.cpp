// The built help book: every page its project, its index and its pages name is in it, and the
// viewer opens each one, following each link between the pages.
#include "dialog_fixture.h"

#include "help_viewer.h"

#include <map>
#include <regex>
#include <set>
#include <wx/html/helpctrl.h>
#include <wx/html/helpwnd.h>
#include <wx/html/htmlwin.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

namespace {
// The book's files by their path inside the archive.
std::map<std::string, std::string> ReadBook(const wxString& path) {
    std::map<std::string, std::string> files;
    wxFFileInputStream file(path);
    wxZipInputStream zip(file);
    while (std::unique_ptr<wxZipEntry> entry{zip.GetNextEntry()}) {
        std::string bytes;
        char buffer[4096];
        while (zip.Read(buffer, sizeof buffer).LastRead() > 0)
            bytes.append(buffer, zip.LastRead());
        files[std::string(entry->GetName(wxPATH_UNIX).utf8_str())] = bytes;
    }
    return files;
}

std::vector<std::string> Matches(const std::string& text, const std::regex& pattern) {
    std::vector<std::string> found;
    for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it)
        found.push_back((*it)[1]);
    return found;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The links of a page that lead to another page of the book (not to the web, mail or an anchor).
std::vector<std::string> PageLinks(const std::string& html) {
    std::vector<std::string> links;
    for (const std::string& href : Matches(html, std::regex(R"(<a\s+href="([^"]*)\")", std::regex::icase)))
        if (href.find(':') == std::string::npos && !href.empty() && href[0] != '#') links.push_back(href);
    return links;
}
} // namespace

TEST_F(MainDialogTest, EveryPageTheHelpBookNamesIsInItAndOpensFromItsLinks) {
    const wxString book = m_dir.Path() + "z-clipshift.chm";
    if (!wxFileExists(book)) GTEST_SKIP() << "the help book was not built";
    const std::map<std::string, std::string> files = ReadBook(book);
    ASSERT_TRUE(files.count("z-clipshift.hhp"));
    ASSERT_TRUE(files.count("z-clipshift.hhc"));

    // The project's pages and its default topic, the index's pages: all in the book, and every
    // page of the book in the project and the index.
    const std::string& project = files.at("z-clipshift.hhp");
    const std::vector<std::string> listed =
        Matches(project.substr(project.find("[FILES]")), std::regex(R"((z-clipshift/[^\r\n]+\.html))"));
    const std::vector<std::string> indexed =
        Matches(files.at("z-clipshift.hhc"), std::regex(R"(name="Local" value="([^"]+)\")"));
    const std::vector<std::string> defaults = Matches(project, std::regex(R"(Default topic=([^\r\n]+))"));
    ASSERT_EQ(defaults.size(), 1u);
    EXPECT_EQ(defaults[0], "z-clipshift/02-geting-help.html");
    std::set<std::string> pages;
    for (const auto& [name, bytes] : files)
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".html") == 0) pages.insert(name);
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), pages);
    EXPECT_EQ(std::set<std::string>(indexed.begin(), indexed.end()), pages);
    EXPECT_EQ(indexed.size(), pages.size()) << "a page stands twice in the index";

    // Each page opens in the viewer, and each of its links leads to a page of the book there.
    CHelpViewer viewer;
    int links = 0;
    for (const std::string& page : pages) {
        SCOPED_TRACE(page);
        ASSERT_TRUE(viewer.DisplayTopic(book + "::/" + wxString::FromUTF8(page)));
        EXPECT_TRUE(viewer.GetOpenedPage().EndsWith("#zip:" + wxString::FromUTF8(page)))
            << viewer.GetOpenedPage();
        EXPECT_NE(files.at(page).find("<title>"), std::string::npos);
        for (const std::string& link : PageLinks(files.at(page))) {
            ++links;
            const std::string target = FolderOf(page) + link;
            EXPECT_TRUE(pages.count(target)) << link;
            ASSERT_TRUE(viewer.DisplayTopic(book + "::/" + wxString::FromUTF8(page)));
            wxHtmlWindow* html = viewer.GetController()->GetHelpWindow()->GetHtmlWindow();
            EXPECT_TRUE(html->LoadPage(wxString::FromUTF8(link))) << link;
            EXPECT_TRUE(html->GetOpenedPage().EndsWith("#zip:" + wxString::FromUTF8(target)))
                << html->GetOpenedPage();
        }
    }
    EXPECT_GT(links, static_cast<int>(pages.size()));
    EXPECT_TRUE(m_answers->Texts().empty());
    viewer.Close();
}
