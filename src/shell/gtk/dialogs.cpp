/*
 * Implements DialogService with GTK. File choosers are native dialogs, while message and ask use a
 * modal GtkMessageDialog. on_response ties each dialog's "response" signal to a one-shot callback
 * that reads the result, releases the dialog and then calls done. The same service answers the
 * page's alert() and confirm() through "script-dialog", and set_window_icons decodes PNG data into
 * the window's icon list.
 */
#include "shell/gtk/dialogs.hpp"

#include <memory>

namespace qav::shell::gtk {
namespace {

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
            // Letters become a bracket holding both cases and other characters stay as they are,
            // so "Png" gives "*.[pP][nN][gG]" and "tar.gz" gives "*.[tT][aA][rR].[gG][zZ]".
            for (char c : ext) {
                char lo = static_cast<char>(g_ascii_tolower(c)), up = static_cast<char>(g_ascii_toupper(c));
                pattern += lo == up ? std::string(1, c) : std::string{'[', lo, up, ']'};
            }
            gtk_file_filter_add_pattern(filter, pattern.c_str());
        }
        gtk_file_chooser_add_filter(chooser, filter);
    }
}

// Calls on_response once with the response of a dialog or native dialog ("response" signal), then
// releases it: nothing waits for the dialog while it is open.
template <class Instance>
void on_response(Instance* dialog, std::move_only_function<void(Instance*, gint)> handler) {
    using Handler = std::move_only_function<void(Instance*, gint)>;
    // The handler is boxed on the heap because signal user data is a raw pointer; the
    // destroy-notify given to g_signal_connect_data deletes the box when the handler is
    // disconnected or the dialog finalized.
    auto* boxed = new Handler(std::move(handler));
    g_signal_connect_data(
        dialog, "response", G_CALLBACK(+[](Instance* self, gint response, gpointer data) {
            auto* handler = static_cast<Handler*>(data);
            if (!*handler) return;  // a second response: the first one already answered
            // The callable is moved into a local before it runs, because the handler may destroy
            // or unref the dialog, which can delete the box mid-call; clearing the slot first also
            // blocks a nested response.
            auto once = std::move(*handler);
            *handler = nullptr;
            once(self, response);
        }),
        boxed, +[](gpointer data, GClosure*) { delete static_cast<Handler*>(data); }, GConnectFlags{});
}

// Files without a local path are skipped, so an accepted dialog can yield an empty list rather
// than nullopt.
std::optional<Paths> chosen_paths(GtkFileChooser* chooser) {
    Paths chosen;
    GSList* files = gtk_file_chooser_get_files(chooser);
    for (GSList* it = files; it; it = it->next) {
        if (char* path = g_file_get_path(G_FILE(it->data))) {
            chosen.emplace_back(path);
            g_free(path);
        }
    }
    g_slist_free_full(files, g_object_unref);
    return chosen;
}

SaveResult chosen_path(GtkFileChooser* chooser) {
    GFile* file = gtk_file_chooser_get_file(chooser);
    // An accepted save with no file or no local path becomes an error, not a cancel.
    char* path = file ? g_file_get_path(file) : nullptr;
    SaveResult out = path ? SaveResult(std::filesystem::path(path))
                          : std::unexpected(std::string("the chosen location is not a local file"));
    g_free(path);
    if (file) g_object_unref(file);
    return out;
}

class GtkDialogs final : public DialogService {
public:
    explicit GtkDialogs(GtkWindow* parent) : parent_(parent) {}

    void open(OpenDialog request, Done<OpenResult> done) override {
        auto action = request.folders ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
        GtkFileChooserNative* dialog = gtk_file_chooser_native_new(request.title.c_str(), parent_, action, nullptr, nullptr);
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
        gtk_file_chooser_set_select_multiple(chooser, request.multiple);
        gtk_file_chooser_set_local_only(chooser, TRUE);
        add_filters(chooser, request.filters);
        on_response<GtkNativeDialog>(GTK_NATIVE_DIALOG(dialog),
                                     [done = std::move(done)](GtkNativeDialog* self, gint response) mutable {
                                         std::optional<Paths> chosen;
                                         if (response == GTK_RESPONSE_ACCEPT) chosen = chosen_paths(GTK_FILE_CHOOSER(self));
                                         g_object_unref(self);  // native dialogs are kept alive by their owner only
                                         done(std::move(chosen));
                                     });
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
    }

    void save(SaveDialog request, Done<SaveResult> done) override {
        GtkFileChooserNative* dialog = gtk_file_chooser_native_new(request.title.c_str(), parent_,
                                                                   GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
        // The chooser itself asks before overwriting an existing file, so an accepted path has
        // already been confirmed by the person.
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        if (request.start_folder) gtk_file_chooser_set_current_folder(chooser, request.start_folder->c_str());
        gtk_file_chooser_set_current_name(chooser, request.suggested_name.c_str());
        add_filters(chooser, request.filters);
        on_response<GtkNativeDialog>(GTK_NATIVE_DIALOG(dialog),
                                     [done = std::move(done)](GtkNativeDialog* self, gint response) mutable {
                                         // Starting from an empty optional makes every response
                                         // other than accept, such as Cancel or closing the
                                         // window, a cancel rather than an error.
                                         SaveResult out{std::nullopt};
                                         if (response == GTK_RESPONSE_ACCEPT) out = chosen_path(GTK_FILE_CHOOSER(self));
                                         g_object_unref(self);
                                         done(std::move(out));
                                     });
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
    }

    void message(std::string title, std::string text, Done<bool> closed) override {
        // Which button closed the box is ignored; every way of closing it reports true.
        show(title, text, GTK_BUTTONS_OK, [closed = std::move(closed)](bool) mutable { closed(true); });
    }

    void ask(std::string title, std::string text, Done<bool> done) override {
        show(title, text, GTK_BUTTONS_OK_CANCEL, std::move(done));
    }

private:
    // A modal message box; done(true) when it closes with OK.
    void show(const std::string& title, const std::string& text, GtkButtonsType buttons, Done<bool> done) {
        // The "%s" format keeps a percent sign in text from being read as a format directive.
        GtkWidget* box = gtk_message_dialog_new(parent_, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO, buttons, "%s", text.c_str());
        gtk_window_set_title(GTK_WINDOW(box), title.c_str());
        on_response<GtkDialog>(GTK_DIALOG(box), [done = std::move(done)](GtkDialog* self, gint response) mutable {
            // The box is destroyed before done runs; only GTK_RESPONSE_OK counts as true, so
            // Cancel, Escape and the close button all give false.
            gtk_widget_destroy(GTK_WIDGET(self));
            done(response == GTK_RESPONSE_OK);
        });
        gtk_widget_show(box);
    }

    GtkWindow* parent_;
};

// The page's alert() and confirm() stay synchronous for the page (its script waits for the answer)
// while the window's thread keeps running: WebKit lets a handler keep the dialog (a reference) and
// close it when the message box answers. An answer given before the handler returns needs neither.
gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
    auto* dialogs = static_cast<DialogService*>(data);
    WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
    if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM)
        return FALSE;  // prompt and leave-page dialogs keep WebKit's own handling
    // Pending tells whether the answer arrived while message or ask was still running; such an
    // early answer must not close or unref the dialog, since WebKit finishes it once TRUE is
    // returned.
    struct Pending {
        bool in_handler = true;
        bool answered = false;
    };
    auto pending = std::make_shared<Pending>();
    // The lambda shares Pending so the flags stay readable when the box answers long after the
    // handler has returned.
    auto answer = [dialog, type, pending](bool ok) {
        if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM) webkit_script_dialog_confirm_set_confirmed(dialog, ok);
        pending->answered = true;
        if (pending->in_handler) return;  // WebKit completes the dialog when the handler returns
        webkit_script_dialog_close(dialog);
        webkit_script_dialog_unref(dialog);
    };
    std::string text = webkit_script_dialog_get_message(dialog);
    if (type == WEBKIT_SCRIPT_DIALOG_ALERT) dialogs->message("QAV", std::move(text), std::move(answer));
    else dialogs->ask("QAV", std::move(text), std::move(answer));
    // Order matters here: in_handler falls only after the service call returns, and the ref is
    // taken only when no answer came yet, so a late answer's close and unref pair with exactly
    // this one ref.
    pending->in_handler = false;
    if (!pending->answered) webkit_script_dialog_ref(dialog);  // kept until the answer closes it
    return TRUE;
}

}  // namespace

std::shared_ptr<DialogService> make_dialog_service(GtkWindow* parent, WebKitWebView* view,
                                                   std::shared_ptr<DialogService> replacement) {
    std::shared_ptr<DialogService> dialogs = replacement ? replacement : std::make_shared<GtkDialogs>(parent);
    // Only the raw pointer is connected, so the caller must keep the returned shared_ptr alive for
    // as long as the view can emit "script-dialog".
    g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), dialogs.get());
    return dialogs;
}

void set_window_icons(GtkWindow* window, const std::vector<std::string>& pngs) {
    GList* icons = nullptr;
    for (const std::string& png : pngs) {
        // Each PNG gets its own loader; data that fails to write or close is skipped, which only
        // leaves the window with fewer icons.
        GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
        if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(), nullptr) &&
            gdk_pixbuf_loader_close(loader, nullptr)) {
            if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader))
                icons = g_list_append(icons, g_object_ref(pixbuf));
        }
        g_object_unref(loader);
    }
    // With no decodable icon the window keeps its current icons; the list's references are
    // released here in either case.
    if (icons) gtk_window_set_icon_list(window, icons);
    g_list_free_full(icons, g_object_unref);
}

}  // namespace qav::shell::gtk
