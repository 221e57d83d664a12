// The help viewer: shows a topic of our HTML help book at an address "BOOK::/TOPIC".
#pragma once

#include <memory>
#include <wx/string.h>

class wxHtmlHelpController;
class wxWindow;
class CHelpController;

class CHelpViewer {
public:
    CHelpViewer();
    ~CHelpViewer();
    CHelpViewer(const CHelpViewer&) = delete;
    CHelpViewer& operator=(const CHelpViewer&) = delete;

    // Opens the viewer (no owner window) on TOPIC of BOOK, a zip archive of HTML pages with a
    // ".hhp" project, as the address "BOOK::/TOPIC" names them. A topic the book lacks shows the
    // book's first page. False, after a message, when the book cannot be opened. A viewer that
    // opens now opens centred over `over` when it is given; one already open stays where it is.
    bool DisplayTopic(const wxString& address, const wxWindow* over = nullptr);

    // The page the viewer shows (a file-system URL), or empty while it is closed.
    wxString GetOpenedPage() const;
    bool IsShown() const;
    // Closes the viewer's window.
    void Close();

    wxHtmlHelpController* GetController() const;

private:
    std::unique_ptr<CHelpController> m_controller;
    wxString m_book;
};
