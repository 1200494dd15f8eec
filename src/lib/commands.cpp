#include "lib/commands.hpp"

namespace qav {

shell::CommandTable command_table() {
    shell::CommandTable table;
    return table;
}

}  // namespace qav
