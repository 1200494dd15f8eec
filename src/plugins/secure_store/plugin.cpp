#include "plugins/secure_store/plugin.hpp"

namespace qav::plugins {
namespace {

class SecureStorePlugin final : public shell::Plugin {
public:
    explicit SecureStorePlugin(std::string service) : service_(std::move(service)) {}
    std::string_view name() const override { return "secure-store"; }
    const shell::CommandTable& commands() const override { return table_; }

private:
    std::string service_;
    shell::CommandTable table_;
};

}  // namespace

std::shared_ptr<shell::Plugin> make_secure_store(std::string service) {
    return std::make_shared<SecureStorePlugin>(std::move(service));
}

}  // namespace qav::plugins
