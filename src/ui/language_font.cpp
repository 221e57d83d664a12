// The language's own face first in every font: a screen-wide style for GTK's widgets, which
// wx's default font and our self-drawn controls take over.
#include "language_font.h"

#include "codepage.h"

#include <fontconfig/fontconfig.h>
#include <gtk/gtk.h>
#include <memory>
#include <wx/settings.h>
#include <wx/window.h>

namespace {
GtkCssProvider* g_provider = nullptr;
wxString g_family;

struct PatternDeleter {
    void operator()(FcPattern* p) const {
        if (p) FcPatternDestroy(p);
    }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

// A family name as a CSS string.
std::string CssString(const std::string& name) {
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// The families of the desktop's own font (gtk-font-name), quoted for CSS, each after a comma.
std::string DesktopFamilies() {
    gchar* name = nullptr;
    g_object_get(gtk_settings_get_default(), "gtk-font-name", &name, nullptr);
    std::string families;
    if (name) {
        PangoFontDescription* desc = pango_font_description_from_string(name);
        if (const char* list = pango_font_description_get_family(desc)) {
            std::string rest = list;
            size_t pos = 0;
            while (pos <= rest.size()) {
                size_t end = rest.find(',', pos);
                if (end == std::string::npos) end = rest.size();
                std::string family = rest.substr(pos, end - pos);
                family.erase(0, family.find_first_not_of(' '));
                family.erase(family.find_last_not_of(' ') + 1);
                if (!family.empty()) families += ", " + CssString(family);
                pos = end + 1;
            }
        }
        pango_font_description_free(desc);
        g_free(name);
    }
    return families;
}

// Windows keep sizes and line heights measured in the old font: measure and draw them anew.
void RelayoutTree(wxWindow* window) {
    window->InvalidateBestSize();
    for (wxWindow* child : window->GetChildren())
        RelayoutTree(child);
    window->Refresh();
}
} // namespace

const char* CjkLanguageTag(int languageIndex) {
    switch (languageIndex) {
    case 1:
        return "zh-cn";
    case 2:
        return "ja";
    case 3:
        return "zh-tw";
    default:
        return nullptr;
    }
}

wxString FindLanguageFamily(const char* tag) {
    if (!tag || !FcInit()) return wxString();
    PatternPtr pattern(FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif")));
    if (!pattern) return wxString();
    FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>(tag));
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    PatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
    if (!match) return wxString();
    // Without a font for the language, fontconfig offers the closest Latin one: no face then.
    FcLangSet* langs = nullptr;
    FcChar8* family = nullptr;
    if (FcPatternGetLangSet(match.get(), FC_LANG, 0, &langs) != FcResultMatch ||
        FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>(tag)) == FcLangDifferentLang ||
        FcPatternGetString(match.get(), FC_FAMILY, 0, &family) != FcResultMatch)
        return wxString();
    return wxString::FromUTF8(reinterpret_cast<const char*>(family));
}

void ApplyLanguageFont(int languageIndex) {
    const wxString family = FindLanguageFamily(CjkLanguageTag(languageIndex));
    if (family == g_family) return;
    GdkScreen* screen = gdk_screen_get_default();
    if (!screen) return;
    g_family = family;
    if (!g_provider) {
        g_provider = gtk_css_provider_new();
        gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(g_provider),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    // Only the family: the size stays the desktop's. Characters the face lacks fall back to the
    // desktop's own families.
    const std::string css = family.empty()
                                ? std::string()
                                : "* { font-family: " + CssString(ToUtf8(family)) + DesktopFamilies() + "; }";
    gtk_css_provider_load_from_data(g_provider, css.c_str(), -1, nullptr);
    // wx keeps its default font until the desktop's font changes: say it has.
    g_object_notify(G_OBJECT(gtk_settings_get_default()), "gtk-font-name");
    for (wxWindow* top : wxTopLevelWindows)
        RelayoutTree(top);
}

wxString GetLanguageFontFamily() {
    return g_family;
}
