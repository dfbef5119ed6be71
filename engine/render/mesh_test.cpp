/*
 * Checks the procedural shapes, the mesh's version and id rules, and how filters share meshes. The
 * parameterised test runs the same geometric checks over a table of shapes, and the other tests
 * each follow one object through a series of changes, so the order of their steps matters.
 */
#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_filter.h"
#include "engine/testing/world.h"

namespace engine {
namespace {

// One row of the table: the arguments for CreatePrimitiveMesh, where 0 segments asks for the
// shape's default.
struct Shape {
  const char* kind;
  Vec3 size;
  int segments;
};

class Primitive : public ::testing::TestWithParam<Shape> {};

TEST_P(Primitive, FillsItsSizeAndEveryTriangleFacesOutwards) {
  const Shape& s = GetParam();
  auto m = CreatePrimitiveMesh(s.kind, s.size, s.segments);
  ASSERT_NE(m, nullptr);
  Vec3 half = s.size * 0.5f;
  // A plane ignores y and is flat at height 0.
  if (std::string(s.kind) == "plane") half.y = 0;
  for (int a = 0; a < 3; ++a) {
    // Round shapes reach their full z extent only if a vertex sits at a quarter turn, so the
    // segment count must divide by four, as 16, 12 and 8 do. With 6, the widest vertex would reach
    // just 0.87 of it.
    EXPECT_NEAR(m->boundsMax()[a], half[a], 1e-4f) << "axis " << a;
    EXPECT_NEAR(m->boundsMin()[a], -half[a], 1e-4f) << "axis " << a;
  }
  ASSERT_EQ(m->normals().size(), m->vertexCount());
  ASSERT_EQ(m->uv().size(), m->vertexCount());
  ASSERT_EQ(m->triangles().size() % 3, 0u);
  ASSERT_FALSE(m->triangles().empty());
  for (const Vec3& n : m->normals()) EXPECT_NEAR(glm::length(n), 1, 1e-4f);
  const auto& v = m->vertices();
  const auto& t = m->triangles();
  for (size_t i = 0; i < t.size(); i += 3) {
    ASSERT_LT(std::max({t[i], t[i + 1], t[i + 2]}), m->vertexCount());
    // Clockwise seen from outside: (c - a) x (b - a) points away from the centre.
    Vec3 face = glm::cross(v[t[i + 2]] - v[t[i]], v[t[i + 1]] - v[t[i]]);
    ASSERT_GT(glm::length(face), 0) << "degenerate triangle " << i / 3;
    Vec3 centroid = (v[t[i]] + v[t[i + 1]] + v[t[i + 2]]) / 3.f;
    // The shapes are convex and centred on the origin, so the centroid of a face points outwards.
    // A plane passes through the origin, where that gives no direction, so its up axis is used.
    Vec3 out = std::string(s.kind) == "plane" ? Vec3(0, 1, 0) : centroid;
    EXPECT_GT(glm::dot(face, out), 0) << "triangle " << i / 3 << " faces inwards";
  }
}

// Test names must be unique and kinds repeat, so the index is appended: box0, box1, plane2.
INSTANTIATE_TEST_SUITE_P(Kinds, Primitive,
                         ::testing::Values(Shape{"box", {1, 2, 3}, 0}, Shape{"box", {4, 4, 4}, 6},
                                           Shape{"plane", {10, 0, 6}, 4}, Shape{"sphere", {2, 2, 2}, 0},
                                           Shape{"sphere", {3, 1, 2}, 12}, Shape{"cylinder", {1, 3, 1}, 0},
                                           Shape{"capsule", {1, 3, 1}, 0}, Shape{"capsule", {2, 2, 2}, 8},
                                           Shape{"cone", {2, 3, 2}, 12}),
                         [](const auto& p) { return std::string(p.param.kind) + std::to_string(p.index); });

TEST(Mesh, UnknownKindsGiveNoMeshAndSubdividedBoxesHaveVerticesInside) {
  EXPECT_EQ(CreatePrimitiveMesh("teapot"), nullptr);
  EXPECT_FALSE(IsPrimitiveMeshKind("teapot"));
  // One segment gives 2 x 2 vertices on each of six faces, 24 in all; four segments give 5 x 5, or
  // 150.
  EXPECT_EQ(CreatePrimitiveMesh("box", Vec3(1), 1)->vertexCount(), 24u);
  // A hole needs vertices in the face, not only at its corners.
  EXPECT_EQ(CreatePrimitiveMesh("box", Vec3(1), 4)->vertexCount(), 6u * 25u);
}

TEST(Mesh, EveryChangeBumpsTheVersionAndACopyIsANewMesh) {
  auto m = CreatePrimitiveMesh("box");
  uint64_t v0 = m->version();
  // The colours are all default white, which still counts as a change.
  m->SetColors32(std::vector<Color32>(m->vertexCount()));
  EXPECT_GT(m->version(), v0);
  Mesh copy = *m;
  EXPECT_NE(copy.id(), m->id());
  EXPECT_EQ(copy.colors32().size(), m->vertexCount());
  // The box's faces share no vertices: recomputed normals from the winding are the faces'.
  std::vector<Vec3> built = m->normals();
  m->RecalculateNormals();
  // Both normals have unit length, so a dot product of 1 means the same direction.
  for (size_t i = 0; i < built.size(); ++i) EXPECT_NEAR(glm::dot(m->normals()[i], built[i]), 1, 1e-5f) << i;
}

TEST(MeshFilter, BuildsItsShapeOnDemandAndGivesEachCopyItsOwnMeshWhenAsked) {
  testing::World w;
  GameObject* g = GameObject::Create("Building");
  auto* f = g->AddComponent<MeshFilter>();
  EXPECT_EQ(f->sharedMesh(), nullptr);
  f->mesh_ = PrimitiveType::Box;
  f->size = {2, 6, 2};
  // This holds its own reference, so the first mesh stays alive for the comparison below.
  auto shared = f->sharedMesh();
  ASSERT_NE(shared, nullptr);
  EXPECT_NEAR(shared->boundsMax().y, 3, 1e-5f);
  EXPECT_EQ(f->sharedMesh(), shared) << "built once";
  f->size = {2, 8, 2};
  EXPECT_NEAR(f->sharedMesh()->boundsMax().y, 4, 1e-5f) << "rebuilt after a change";

  GameObject* copy = Instantiate(*g);
  auto* cf = copy->GetComponent<MeshFilter>();
  EXPECT_EQ(cf->sharedMesh(), f->sharedMesh()) << "copies share until one asks for its own";
  // From here f has a private mesh, while cf still holds the 2 x 8 x 2 box from the cache.
  Mesh* own = f->mesh();
  EXPECT_NE(own, cf->sharedMesh().get());
  EXPECT_EQ(f->mesh(), own) << "one copy, made once";
  std::vector<Color32> c(own->vertexCount());
  c[0].a = 0;
  own->SetColors32(c);
  EXPECT_TRUE(cf->sharedMesh()->colors32().empty()) << "the other object's mesh is untouched";

  // Filters describing the same shape share one mesh (drawn together); others do not.
  auto* same = GameObject::Create("Same")->AddComponent<MeshFilter>();
  same->mesh_ = PrimitiveType::Box;
  same->size = {2, 8, 2};
  auto* taller = GameObject::Create("Taller")->AddComponent<MeshFilter>();
  taller->mesh_ = PrimitiveType::Box;
  taller->size = {2, 9, 2};
  // cf keeps the cached box alive, so a new filter with equal fields finds it; f's private copy
  // was never in the cache.
  EXPECT_EQ(same->sharedMesh(), cf->sharedMesh());
  EXPECT_NE(taller->sharedMesh(), cf->sharedMesh());
}

}  // namespace
}  // namespace engine
