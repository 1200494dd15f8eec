/*
 * Turns byte blobs built into the program into demo 3D model posts. Each blob becomes a DemoSeed
 * with a title, description, tag list and file name, and add_seed stores it for the given owner.
 * The caller picks how many copies to make and whether to include the two large triangle-limit
 * models.
 */
#include "demo_models.hpp"

#include "demo.hpp"

// Each use declares two external symbols that mark where one blob starts and ends, plus a getter
// that wraps them in a string_view of length end minus start, so the bytes are read where they
// lie.
#define QAV_MODEL(name)                                              \
  extern "C" const char qav_model_##name[], qav_model_##name##_end[]; \
  static std::string_view model_##name() { return {qav_model_##name, size_t(qav_model_##name##_end - qav_model_##name)}; }

QAV_MODEL(draco)
QAV_MODEL(ktx2)
QAV_MODEL(meshopt)
QAV_MODEL(animated)
QAV_MODEL(at_limit)
QAV_MODEL(over_limit)

namespace qav {

std::vector<std::pair<std::string, std::string>> add_demo_models(Node& node, int64_t owner, int copies, bool cubes_only) {
  // No model gets a thumbnail, and exclusive and age_hours keep their defaults of false and 0.
  const DemoSeed models[] = {
      {"Draco cube", "Its mesh is Draco-compressed.", R"(["3d","draco"])", "cube-draco.glb", model_draco(), {}},
      {"KTX2 cube", "Its texture is a KTX2 (Basis Universal) image.", R"(["3d","ktx2"])", "cube-ktx2.glb", model_ktx2(), {}},
      {"Meshopt cube", "Its buffers are meshopt-compressed.", R"(["3d","meshopt"])", "cube-meshopt.glb", model_meshopt(), {}},
      {"Spinning cube", "Animated: one clip, Spin.", R"(["3d","animated"])", "cube-animated.glb", model_animated(), {}},
      {"1.5 million triangles", "Exactly at the viewer's triangle limit.", R"(["3d"])", "triangles-at-limit.glb", model_at_limit(), {}},
      {"One triangle too many", "1,500,001 triangles: over the viewer's limit.", R"(["3d"])", "triangles-over-limit.glb", model_over_limit(), {}},
  };
  std::vector<std::pair<std::string, std::string>> added;
  // The four small cubes come first, so cubes_only stops before the two triangle-limit models:
  // with copies 2 that gives 8 seeds instead of 12.
  const size_t count = cubes_only ? 4 : std::size(models);
  for (int copy = 0; copy < copies; ++copy)
    for (size_t k = 0; k < count; ++k) added.emplace_back(add_seed(node, owner, models[k]), models[k].title);
  return added;
}

}  // namespace qav
