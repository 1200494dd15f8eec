#pragma once
// Managed state: one shared instance per type, registered while the application is assembled and
// handed to commands that need it.
#include <any>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <unordered_map>

namespace qav::shell {

class StateRegistry {
public:
    template <class T>
    T& manage(std::shared_ptr<T> value) {
        T& ref = *value;
        items_[std::type_index(typeid(T))] = std::move(value);
        return ref;
    }

    template <class T>
    T& get() const {
        auto it = items_.find(std::type_index(typeid(T)));
        if (it == items_.end()) throw std::logic_error("state not managed");
        return *std::any_cast<const std::shared_ptr<T>&>(it->second);
    }

    template <class T>
    bool has() const { return items_.contains(std::type_index(typeid(T))); }

private:
    std::unordered_map<std::type_index, std::any> items_;
};

}  // namespace qav::shell
