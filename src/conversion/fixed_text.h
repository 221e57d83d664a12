// Text fields of a fixed capacity: a longer text is cut when it is stored, so nothing overruns.
#pragma once

#include <cstddef>
#include <wx/string.h>

// `N` counts the terminating zero of the record's fixed array, as the record's layout gives it:
// a field of 1000 characters holds at most 999.
template <size_t N> class CFixedText {
    static_assert(N >= 1);

  public:
    static constexpr size_t kCapacity = N - 1;

    CFixedText() = default;
    CFixedText(const wxString& text) { Assign(text); }
    CFixedText& operator=(const wxString& text) {
        Assign(text);
        return *this;
    }

    // Whether `text` is stored whole; adders that would rather refuse a text than cut it ask this.
    static bool Fits(const wxString& text) { return text.length() <= kCapacity; }

    const wxString& Get() const { return m_text; }
    operator const wxString&() const { return m_text; }
    bool IsEmpty() const { return m_text.empty(); }
    size_t Len() const { return m_text.length(); }
    void Clear() { m_text.clear(); }

  private:
    void Assign(const wxString& text) { m_text = text.length() > kCapacity ? text.Left(kCapacity) : text; }

    wxString m_text;
};
