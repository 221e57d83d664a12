// A time-span control: "HH:MM:SS" in a text field and a spin button that steps the part at the caret.
#include "time_span_ctrl.h"

#include <algorithm>
#include <functional>
#include <gtk/gtk.h>
#include <wx/dcbuffer.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "visual_manager.h"

namespace {
// The spin button: two small arrows, drawn in the current look. Holding the mouse repeats the step.
class CSpinArrows : public wxControl {
  public:
    CSpinArrows(wxWindow* parent, std::function<void(int)> step)
        : wxControl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE),
          m_step(std::move(step)), m_repeat(this) {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, &CSpinArrows::OnPaint, this);
        Bind(wxEVT_LEFT_DOWN, &CSpinArrows::OnLeftDown, this);
        Bind(wxEVT_LEFT_DCLICK, &CSpinArrows::OnLeftDown, this);
        Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) { Stop(); });
        Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { Stop(); });
        // The first tick comes 400 ms after a press; restarting as a repeating 60 ms timer makes
        // every later tick step again while the button is held.
        Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            m_repeat.Start(60);
            if (m_delta) m_step(m_delta);
        });
    }
    ~CSpinArrows() override { Stop(); }

  protected:
    wxSize DoGetBestSize() const override { return wxSize(15, 20); }
    bool AcceptsFocus() const override { return false; }

  private:
    void Stop() {
        m_repeat.Stop();
        // Clearing the delta ends the repeated steps and the pressed look of the half that was
        // held.
        m_delta = 0;
        if (HasCapture()) ReleaseMouse();
        Refresh();
    }
    void OnLeftDown(wxMouseEvent& event) {
        if (!IsEnabled()) return;
        // The upper half counts up and the lower half down: on a 20-pixel-high control, y 0..9
        // gives +1 and y 10..19 gives -1.
        m_delta = event.GetY() < GetClientSize().y / 2 ? 1 : -1;
        if (!HasCapture()) CaptureMouse();
        Refresh();
        // One step happens at once; the timer adds repeats only if the button is still held after
        // 400 ms.
        m_step(m_delta);
        m_repeat.StartOnce(400);
    }
    void OnPaint(wxPaintEvent&) {
        wxAutoBufferedPaintDC dc(this);
        const LookPalette& palette = CVisualManager::Get().Palette();
        const wxSize size = GetClientSize();
        const int half = size.y / 2;
        const wxRect parts[2] = {wxRect(0, 0, size.x, half), wxRect(0, half, size.x, size.y - half)};
        for (int i = 0; i < 2; ++i) {
            const bool pressed = m_delta == (i == 0 ? 1 : -1);
            DrawVerticalGradient(dc, parts[i], pressed ? palette.buttonPressedTop : palette.buttonHotTop,
                                 pressed ? palette.buttonPressedBottom : palette.buttonHotBottom);
            dc.SetPen(wxPen(palette.buttonHotBorder));
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
            dc.DrawRectangle(parts[i]);
            const wxPoint c(parts[i].x + parts[i].width / 2, parts[i].y + parts[i].height / 2);
            const int d = i == 0 ? -1 : 1;
            // With d = -1 the apex is above the base, an up arrow in the upper half; with d = 1 it
            // is below.
            const wxPoint arrow[3] = {
                {c.x - 3, c.y - d * 2}, {c.x + 4, c.y - d * 2}, {c.x, c.y + d * 2 - (d > 0 ? 0 : 1)}};
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.SetBrush(wxBrush(IsEnabled() ? palette.buttonText : palette.disabledText));
            dc.DrawPolygon(3, arrow);
        }
    }

    std::function<void(int)> m_step;
    wxTimer m_repeat;
    int m_delta = 0;
};
} // namespace

CTimeSpanCtrl::CTimeSpanCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxPanel(parent, id, pos, size, wxTAB_TRAVERSAL | wxBORDER_NONE) {
    m_pText = new wxTextCtrl(this, wxID_ANY, FormatSpan(0), wxDefaultPosition, wxDefaultSize,
                             wxTE_PROCESS_ENTER | wxTE_CENTRE);
    m_pText->SetMaxLength(8);
    // GTK's entry pads its text so widely that "HH:MM:SS" hardly fits the 68-pixel control beside
    // its arrows: the field keeps a thin margin only.
    if (auto* entry = static_cast<GtkWidget*>(m_pText->GetHandle())) {
        GtkCssProvider* css = gtk_css_provider_new();
        gtk_css_provider_load_from_data(css, "entry { padding-left: 1px; padding-right: 1px; }", -1, nullptr);
        gtk_style_context_add_provider(gtk_widget_get_style_context(entry), GTK_STYLE_PROVIDER(css),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        // The style context holds its own reference to the provider, so this one is dropped.
        g_object_unref(css);
    }
    // The arrows step the part under the caret while the field has the focus, else the seconds.
    m_pSpin = new CSpinArrows(this, [this](int delta) {
        Step(delta, m_pText->HasFocus() ? m_pText->GetInsertionPoint() : m_pText->GetLastPosition());
    });
    m_pText->Bind(wxEVT_KILL_FOCUS, &CTimeSpanCtrl::OnKillFocus, this);
    m_pText->Bind(wxEVT_TEXT_ENTER, &CTimeSpanCtrl::OnEnter, this);
    Bind(wxEVT_SIZE, &CTimeSpanCtrl::OnSize, this);
    CVisualManager::Get().Register(this, LookRole::Background);
    LayoutChildren();
}

CTimeSpanCtrl::~CTimeSpanCtrl() {
    CVisualManager::Get().Unregister(this);
}

void CTimeSpanCtrl::SetState(unsigned flags, unsigned mask) {
    // Bits in mask take their value from flags and the rest stay as they are: state 0 with flags
    // and mask both DTS_SPIN turns the arrows on.
    m_nState = (m_nState & ~mask) | (flags & mask);
    // Days are never shown here: a span is hours, minutes and seconds.
    m_nState &= ~DTS_DAYS;
    m_pSpin->Show((m_nState & DTS_SPIN) != 0);
    // Showing or hiding the arrows changes the field's width, so the children are laid out again.
    LayoutChildren();
}

bool CTimeSpanCtrl::ParseSpan(const wxString& text, long* seconds) {
    wxString trimmed = text;
    trimmed.Trim(true).Trim(false);
    wxArrayString parts = wxSplit(trimmed, ':', '\0');
    // A span has one to three colon-separated parts: 90 reads as 90 seconds, 1:30 as 90, and
    // 1:02:03 as 3723.
    if (parts.empty() || parts.size() > 3) return false;
    long total = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        const wxString& part = parts[i];
        // An empty part, as in 1::2, or one longer than six digits is rejected; six digits keep
        // ToLong well within range.
        if (part.empty() || part.length() > 6) return false;
        // Only the digits 0-9 pass, so signs, spaces and other characters inside a part fail.
        for (wxUniChar c : part)
            if (c < '0' || c > '9') return false;
        long value = 0;
        part.ToLong(&value);
        // A part after the first is minutes or seconds and stays below 60.
        if (i > 0 && value >= 60) return false;
        total = total * 60 + value;
    }
    // A span past kMaxSeconds fails rather than being clamped.
    if (total > kMaxSeconds) return false;
    *seconds = total;
    return true;
}

wxString CTimeSpanCtrl::FormatSpan(long seconds) {
    seconds = std::clamp(seconds, 0L, kMaxSeconds);
    return wxString::Format("%02ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

long CTimeSpanCtrl::GetTotalSeconds() const {
    long typed = 0;
    // Text the user typed but has not committed counts when it parses; otherwise the last
    // committed value is returned.
    if (ParseSpan(m_pText->GetValue(), &typed)) return typed;
    return m_nSeconds;
}

void CTimeSpanCtrl::SetTotalSeconds(long seconds) {
    m_nSeconds = std::clamp(seconds, 0L, kMaxSeconds);
    m_pText->ChangeValue(FormatSpan(m_nSeconds));
}

wxString CTimeSpanCtrl::GetText() const {
    return m_pText->GetValue();
}

void CTimeSpanCtrl::Commit() {
    long typed = 0;
    // A text that is not a span goes back to the last valid one.
    if (ParseSpan(m_pText->GetValue(), &typed)) m_nSeconds = typed;
    // Valid text is rewritten in full form, so 1:5 becomes 00:01:05.
    m_pText->ChangeValue(FormatSpan(m_nSeconds));
}

void CTimeSpanCtrl::Step(int delta, long caret) {
    // Committing first makes the step start from what was typed.
    Commit();
    // Caret 0-2 is in the hours, 3-5 in the minutes, beyond that the seconds: at caret 4, +1 adds
    // 60 seconds; without focus the caller passes the last position, so the seconds step.
    const long unit = caret <= 2 ? 3600 : caret <= 5 ? 60 : 1;
    const long value = std::clamp(m_nSeconds + delta * unit, 0L, kMaxSeconds);
    SetTotalSeconds(value);
    // The caret goes back where it was, so repeated steps stay on the same part.
    m_pText->SetInsertionPoint(std::min<long>(caret, m_pText->GetLastPosition()));
}

void CTimeSpanCtrl::OnKillFocus(wxFocusEvent& event) {
    Commit();
    event.Skip();
}

void CTimeSpanCtrl::OnEnter(wxCommandEvent&) {
    Commit();
}

void CTimeSpanCtrl::OnSize(wxSizeEvent& event) {
    LayoutChildren();
    event.Skip();
}

void CTimeSpanCtrl::LayoutChildren() {
    const wxSize client = GetClientSize();
    int spinWidth = 0;
    if (m_pSpin->IsShown()) {
        // The arrows take their best width, but never more than half the control.
        spinWidth = std::min(m_pSpin->GetBestSize().x, std::max(0, client.x / 2));
        m_pSpin->SetSize(client.x - spinWidth, 0, spinWidth, client.y);
    }
    const int fieldWidth = std::max(0, client.x - spinWidth);
    m_pText->SetSize(0, 0, fieldWidth, client.y);
    // The whole span must show: the font gets smaller until it fits the field.
    while (fieldWidth > 0 && m_pText->GetFont().GetPointSize() > 6 &&
           m_pText->GetSizeFromTextSize(m_pText->GetTextExtent("00:00:00")).x > fieldWidth)
        m_pText->SetFont(m_pText->GetFont().Scaled(0.9f));
}

wxSize CTimeSpanCtrl::DoGetBestSize() const {
    const wxSize text = m_pText->GetBestSize();
    const wxSize spin = m_pSpin->IsShown() ? m_pSpin->GetBestSize() : wxSize(0, 0);
    // The field and arrows sit side by side: their widths add, and the taller one sets the height.
    return wxSize(text.x + spin.x, std::max(text.y, spin.y));
}
