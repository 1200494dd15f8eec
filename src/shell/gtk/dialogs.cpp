#include "shell/gtk/dialogs.hpp"

#include <future>

#include "shell/gtk/main_thread.hpp"

namespace qav::shell::gtk {
namespace {

// Runs work on the window's thread and waits for it (directly when already there).
template <class F>
auto on_window_thread(F work) -> decltype(work()) {
    if (g_main_context_is_owner(g_main_context_default())) return work();
    std::promise<decltype(work())> done;
    auto result = done.get_future();
    post_to_main([&] { done.set_value(work()); });
    return result.get();
}

void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
    for (const FileFilter& f : filters) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, f.label.c_str());
        for (const std::string& ext : f.extensions) {
            if (ext == "*") {
                gtk_file_filter_add_pattern(filter, "*");
                continue;
            }
            // Match the extension in any letter case, as Windows dialogs do.
            std::string pattern = "*.";
            for (char c : ext) {
                char lo = static_cast<char>(g_ascii_tolower(c)), up = static_cast<char>(g_ascii_toupper(c));
                pattern += lo == up ? std::string(1, c) : std::string{'[', lo, up, ']'};
            }
            gtk_file_filter_add_pattern(filter, pattern.c_str());
        }
        gtk_file_chooser_add_filter(chooser, filter);
    }
}

class GtkDialogs final : public DialogService {
public:
    explicit GtkDialogs(GtkWindow* parent) : parent_(parent) {}

    std::expected<std::optional<Paths>, std::string> open(const OpenDialog& request) override {
        return on_window_thread([&]() -> std::expected<std::optional<Paths>, std::string> {
            auto action = request.folders ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
            GtkFileChooserNative* dialog =
                gtk_file_chooser_native_new(request.title.c_str(), parent_, action, nullptr, nullptr);
            GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
            gtk_file_chooser_set_select_multiple(chooser, request.multiple);
            gtk_file_chooser_set_local_only(chooser, TRUE);
            add_filters(chooser, request.filters);
            gint response = gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog));
            std::optional<Paths> chosen;
            if (response == GTK_RESPONSE_ACCEPT) {
                chosen.emplace();
                GSList* files = gtk_file_chooser_get_files(chooser);
                for (GSList* it = files; it; it = it->next) {
                    if (char* path = g_file_get_path(G_FILE(it->data))) {
                        chosen->emplace_back(path);
                        g_free(path);
                    }
                }
                g_slist_free_full(files, g_object_unref);
            }
            g_object_unref(dialog);
            return chosen;
        });
    }

    std::expected<std::optional<std::filesystem::path>, std::string> save(const SaveDialog& request) override {
        return on_window_thread([&]() -> std::expected<std::optional<std::filesystem::path>, std::string> {
            GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
                request.title.c_str(), parent_, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
            GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
            gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
            if (request.start_folder) gtk_file_chooser_set_current_folder(chooser, request.start_folder->c_str());
            gtk_file_chooser_set_current_name(chooser, request.suggested_name.c_str());
            add_filters(chooser, request.filters);
            gint response = gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog));
            std::expected<std::optional<std::filesystem::path>, std::string> out{std::nullopt};
            if (response == GTK_RESPONSE_ACCEPT) {
                GFile* file = gtk_file_chooser_get_file(chooser);
                char* path = file ? g_file_get_path(file) : nullptr;
                if (path) out = std::optional<std::filesystem::path>(path);
                else out = std::unexpected(std::string("the chosen location is not a local file"));
                g_free(path);
                if (file) g_object_unref(file);
            }
            g_object_unref(dialog);
            return out;
        });
    }

    void message(const std::string& title, const std::string& text) override {
        on_window_thread([&] { return show(title, text, GTK_BUTTONS_OK); });
    }

    bool ask(const std::string& title, const std::string& text) override {
        return on_window_thread([&] { return show(title, text, GTK_BUTTONS_OK_CANCEL); });
    }

    // Runs a modal message box on the window's thread.
    bool show(const std::string& title, const std::string& text, GtkButtonsType buttons) {
        GtkWidget* box = gtk_message_dialog_new(parent_, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO, buttons, "%s", text.c_str());
        gtk_window_set_title(GTK_WINDOW(box), title.c_str());
        gint response = gtk_dialog_run(GTK_DIALOG(box));
        gtk_widget_destroy(box);
        return response == GTK_RESPONSE_OK;
    }

private:
    GtkWindow* parent_;
};

gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
    auto* dialogs = static_cast<DialogService*>(data);
    const char* text = webkit_script_dialog_get_message(dialog);
    switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_ALERT: dialogs->message("QAV", text); return TRUE;
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
        webkit_script_dialog_confirm_set_confirmed(dialog, dialogs->ask("QAV", text));
        return TRUE;
    default: return FALSE;  // prompt and leave-page dialogs keep WebKit's own handling
    }
}

}  // namespace

std::shared_ptr<DialogService> make_dialog_service(GtkWindow* parent, WebKitWebView* view,
                                                   std::shared_ptr<DialogService> replacement) {
    std::shared_ptr<DialogService> dialogs = replacement ? replacement : std::make_shared<GtkDialogs>(parent);
    g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), dialogs.get());
    return dialogs;
}

void set_window_icons(GtkWindow* window, const std::vector<std::string>& pngs) {
    GList* icons = nullptr;
    for (const std::string& png : pngs) {
        GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
        if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(), nullptr) &&
            gdk_pixbuf_loader_close(loader, nullptr)) {
            if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader))
                icons = g_list_append(icons, g_object_ref(pixbuf));
        }
        g_object_unref(loader);
    }
    if (icons) gtk_window_set_icon_list(window, icons);
    g_list_free_full(icons, g_object_unref);
}

}  // namespace qav::shell::gtk
