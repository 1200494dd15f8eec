#pragma once
// The shared state of the native file services: picked-file handles and running uploads.
namespace qav::files {

struct Picked {};

}  // namespace qav::files
