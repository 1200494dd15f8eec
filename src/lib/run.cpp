/*
 * Starts the application. It registers the four plugins, the shared Picked and Downloads state,
 * the command table and the build flavor on an AppBuilder. It then builds the context on a
 * large-stack thread, builds the app and runs it. Each startup failure prints to standard error
 * and exits with status 101.
 */
#include "lib/run.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

#include "files/download_state.hpp"
#include "files/picked.hpp"
#include "lib/commands.hpp"
#include "lib/config.hpp"
#include "plugins/dialog.hpp"
#include "plugins/http_proxy.hpp"
#include "plugins/opener.hpp"
#include "plugins/secure_store/plugin.hpp"

namespace qav {
namespace {

// Builds the context on a short-lived thread with an 8 MiB stack, then joins it.
shell::AppContext build_context_on_big_stack() {
    struct Job {
        std::optional<shell::AppContext> context;
        std::string error;
    } job;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // 8u << 20 is 8 × 1048576 bytes, or 8 MiB.
    pthread_attr_setstacksize(&attr, 8u << 20);
    pthread_t thread;
    // The unary plus turns the captureless lambda into the plain function pointer that
    // pthread_create takes.
    auto body = +[](void* p) -> void* {
        auto* j = static_cast<Job*>(p);
        // A std::exception is caught inside the thread and carried back as text in job.error.
        try {
            j->context = application_context();
        } catch (const std::exception& e) {
            j->error = e.what();
        }
        return nullptr;
    };
    if (pthread_create(&thread, &attr, body, &job) != 0) {
        std::fputs("unable to create thread with 8MiB stack\n", stderr);
        std::exit(101);
    }
    // Joining before job is read keeps job alive while the thread writes to it and makes those
    // writes visible here.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    if (!job.context) {
        std::fprintf(stderr, "error while building the QAV context: %s\n", job.error.c_str());
        std::exit(101);
    }
    return std::move(*job.context);
}

}  // namespace

void run() {
    shell::AppBuilder builder;
    builder.plugin(plugins::make_http_proxy())
        .plugin(plugins::make_dialog())
        .plugin(plugins::make_opener())
        .plugin(plugins::make_secure_store(application_identifier))
        .manage(std::make_shared<files::Picked>(platform_services()))
        .manage(std::make_shared<files::Downloads>())
        .commands(command_table())
        .flavor(build_flavor());
    auto context = build_context_on_big_stack();
    // The builder is consumed by build.
    auto app = std::move(builder).build(std::move(context));
    if (!app) {
        std::fprintf(stderr, "error while running QAV: %s\n", app.error().c_str());
        std::exit(101);
    }
    (*app)->run();
}

}  // namespace qav
