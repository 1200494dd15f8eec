/*
 * Runs the application until its window closes, then returns zero.
 */
#include "lib/run.hpp"

int main() {
    qav::run();
    return 0;
}
