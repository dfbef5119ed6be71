/*
 * Builds walkable areas from triangles with Recast, and answers nearest-point, path and
 * random-point queries on them with Detour. Surfaces register with NavSystem, which only marks its
 * area dirty; the next call to Data collects their geometry and either loads a matching baked file
 * or builds afresh. The NavMesh functions go through the current runtime's NavSystem and return
 * false when there is no system or no area. An area is a single Detour tile, and its raw bytes are
 * also what a baked file stores.
 */
#include "engine/nav/nav_mesh.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/nav/nav_mesh_surface.h"

namespace engine {

namespace {
constexpr unsigned short kWalkFlag = 1;  // flags 0 are excluded by the default filter
// Caps both the polygons of a path and its corners, and sizes the stack buffers in CalculatePath.
constexpr int kMaxPathPolys = 512;

// Owns Recast's intermediate results, so each early return in Build frees whatever was allocated
// so far. The finished tile is a separate block and outlives it.
struct RecastBuild {
  rcContext ctx{false};
  rcHeightfield* solid = nullptr;
  rcCompactHeightfield* chf = nullptr;
  rcContourSet* cset = nullptr;
  rcPolyMesh* pmesh = nullptr;
  rcPolyMeshDetail* dmesh = nullptr;
  ~RecastBuild() {
    rcFreeHeightField(solid);
    rcFreeCompactHeightfield(chf);
    rcFreeContourSet(cset);
    rcFreePolyMesh(pmesh);
    rcFreePolyMeshDetail(dmesh);
  }
};

// Returns false so that a build step can log and leave in one statement.
bool Failed(const char* step) {
  log::Warn("NavMesh: {} failed", step);
  return false;
}

// Detour expects random numbers from 0 up to but not including 1, so a value of exactly 1 is
// pulled just below it.
float RandomUnit() { return std::min(Random::Value(), 0.99999f); }

// Bump when Build's recipe (its Recast settings or steps) changes: baked areas then no
// longer match and are built again.
constexpr uint32_t kRecipe = 1;
constexpr char kBakedMagic[4] = {'P', 'N', 'A', 'V'};

// A running hash over bytes in order, used both for the key of the sources and for the checksum of
// a baked file. Changing either constant makes existing baked files stop matching.
struct Fnv {
  uint64_t h = 1469598103934665603ull;
  void Add(const void* p, size_t n) {
    const auto* c = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ c[i]) * 1099511628211ull;
  }
  // Hashes the value's raw bytes, so pass only types without padding or pointers; padding could
  // differ between equal values.
  template <class T>
  void Add(const T& v) {
    Add(&v, sizeof v);
  }
};
}  // namespace

struct NavMeshData::Impl {
  dtNavMesh* nav = nullptr;
  dtNavMeshQuery* query = nullptr;
  dtQueryFilter filter;
  int polygons = 0;
  Impl() {
    filter.setIncludeFlags(0xffff);
    filter.setExcludeFlags(0);
  }
  ~Impl() { Free(); }
  // The query goes first because it refers to the mesh. Resetting the pointers makes a second call
  // harmless and turns IsBuilt false.
  void Free() {
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(nav);
    query = nullptr;
    nav = nullptr;
    polygons = 0;
  }
  // Takes a tile's bytes (Detour frees them with the mesh); bytes Detour refuses are freed here.
  bool Adopt(unsigned char* data, int size) {
    // Overwrites nav and query without freeing them, so callers must call Free first, as Load and
    // Build do.
    nav = dtAllocNavMesh();
    if (dtStatusFailed(nav->init(data, size, DT_TILE_FREE_DATA))) {
      dtFree(data);
      Free();
      return false;
    }
    query = dtAllocNavMeshQuery();
    // From here on the mesh owns the bytes, so Free alone releases them; a dtFree here would
    // release them twice. The 2048 is the size of the search's node pool.
    if (dtStatusFailed(query->init(nav, 2048))) {
      Free();
      return false;
    }
    // The cast picks Detour's public const overload of getTile. Tile 0 is the only one, since the
    // mesh is initialised from a single tile.
    const dtMeshTile* tile = static_cast<const dtNavMesh*>(nav)->getTile(0);
    polygons = tile && tile->header ? tile->header->polyCount : 0;
    return true;
  }
  // Nearest polygon within a box; Detour reports success with ref 0 when it finds none.
  dtPolyRef Nearest(const Vec3& p, const Vec3& half, Vec3& onPoly) const {
    // half holds half extents: (2, 4, 2) searches a box 4 wide, 8 high and 4 deep around p. onPoly
    // is written only when a polygon is found.
    dtPolyRef ref = 0;
    float nearest[3];
    const float c[3] = {p.x, p.y, p.z}, e[3] = {half.x, half.y, half.z};
    if (dtStatusFailed(query->findNearestPoly(c, e, &filter, &ref, nearest)) || ref == 0) return 0;
    onPoly = {nearest[0], nearest[1], nearest[2]};
    return ref;
  }
};

NavMeshData::NavMeshData() : impl_(std::make_unique<Impl>()) {}
NavMeshData::~NavMeshData() = default;
bool NavMeshData::IsBuilt() const { return impl_->query != nullptr; }
int NavMeshData::PolygonCount() const { return impl_->polygons; }

// Copies the tile's bytes as they lie in memory; an unbuilt area gives an empty list.
std::vector<unsigned char> NavMeshData::Save() const {
  if (!IsBuilt()) return {};
  const dtMeshTile* tile = static_cast<const dtNavMesh*>(impl_->nav)->getTile(0);
  if (!tile || !tile->data) return {};
  return {tile->data, tile->data + tile->dataSize};
}

// The bytes a tile's header says it spans (Detour lays its parts out in this order), or -1
// when a count is negative; Detour reads that far without asking.
static int64_t TileSpan(const dtMeshHeader& h) {
  // Counts above 16,777,216 (1 << 24) are refused as well, which keeps the 64-bit sums below far
  // from overflow.
  const int counts[] = {h.vertCount,       h.polyCount,      h.maxLinkCount, h.detailMeshCount,
                        h.detailVertCount, h.detailTriCount, h.bvNodeCount,  h.offMeshConCount};
  for (int c : counts)
    if (c < 0 || c > (1 << 24)) return -1;
  // Rounds each part up to a multiple of 4, as Detour aligns them: 5 becomes 8, and 8 stays 8.
  auto part = [](int64_t size) { return (size + 3) & ~int64_t{3}; };
  return part(sizeof(dtMeshHeader)) + part(int64_t{12} * h.vertCount) + part(int64_t{sizeof(dtPoly)} * h.polyCount) +
         part(int64_t{sizeof(dtLink)} * h.maxLinkCount) + part(int64_t{sizeof(dtPolyDetail)} * h.detailMeshCount) +
         part(int64_t{12} * h.detailVertCount) + part(int64_t{4} * h.detailTriCount) +
         part(int64_t{sizeof(dtBVNode)} * h.bvNodeCount) +
         part(int64_t{sizeof(dtOffMeshConnection)} * h.offMeshConCount);
}

bool NavMeshData::Load(const std::vector<unsigned char>& bytes) {
  // The old area goes first, so a failed load leaves the object unbuilt, not holding stale data.
  impl_->Free();
  if (bytes.size() < sizeof(dtMeshHeader)) return false;
  dtMeshHeader header;
  std::memcpy(&header, bytes.data(), sizeof header);
  // Must come before Adopt: a header that claims more than the buffer holds would send Detour past
  // its end. Extra bytes after the span are accepted.
  if (const int64_t span = TileSpan(header); span < 0 || span > static_cast<int64_t>(bytes.size())) return false;
  // Detour will release this block with dtFree, so it has to come from dtAlloc; the caller's
  // vector cannot be handed over.
  auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<int>(bytes.size()), DT_ALLOC_PERM));
  if (!data) return false;
  std::memcpy(data, bytes.data(), bytes.size());
  return impl_->Adopt(data, static_cast<int>(bytes.size()));  // Detour checks the magic and version
}

// Runs Recast's steps in order: voxels, filtered spans, open space, regions, contours, polygons,
// then the Detour tile. The previous area is dropped at the start, so every false return leaves
// the object unbuilt.
bool NavMeshData::Build(const std::vector<Vec3>& vertices, const std::vector<int>& triangles,
                        const std::vector<NavObstacle>& obstacles, const NavMeshBuildSettings& s) {
  impl_->Free();
  const int nv = static_cast<int>(vertices.size());
  const int nt = static_cast<int>(triangles.size() / 3);
  if (nv == 0 || nt == 0) return false;
  // Recast reads vertices by these indices unchecked, so one bad index rejects the whole input.
  for (int i : triangles)
    if (i < 0 || i >= nv) {
      log::Warn("NavMesh: triangle index {} out of range", i);
      return false;
    }
  std::vector<float> verts(static_cast<size_t>(nv) * 3);
  for (int i = 0; i < nv; ++i) {
    verts[i * 3] = vertices[i].x;
    verts[i * 3 + 1] = vertices[i].y;
    verts[i * 3 + 2] = vertices[i].z;
  }

  rcConfig cfg{};
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = s.agentMaxSlope;
  // Sizes become whole cells, rounded to the strict side: height and radius up, climb down. With
  // cells 0.25 high, a height of 1.8 is 7.2 and becomes 8, while a climb of 0.4 is 1.6 and becomes
  // 1.
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
  cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / s.cellHeight));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
  cfg.maxEdgeLen = static_cast<int>(12.0f / s.cellSize);
  cfg.maxSimplificationError = 1.3f;
  cfg.minRegionArea = static_cast<int>(std::ceil(1.0f / (s.cellSize * s.cellSize)));  // islands under 1 m² go
  // Counted in cells, not metres: regions below 400 cells are merged into a neighbour where
  // possible, which is 25 m² with cells of 0.25.
  cfg.mergeRegionArea = 20 * 20;
  // Detour's own limit per polygon; dtCreateNavMeshData refuses a larger value.
  cfg.maxVertsPerPoly = 6;
  cfg.detailSampleDist = s.cellSize * 6;
  cfg.detailSampleMaxError = s.cellHeight;
  rcCalcBounds(verts.data(), nv, cfg.bmin, cfg.bmax);
  // The bounds can only shrink the geometry's box, and only in x and z; height is left alone.
  // Bounds without extent in x or z are ignored, and bounds that miss the geometry end the build.
  if (s.boundsMax.x > s.boundsMin.x && s.boundsMax.z > s.boundsMin.z) {
    cfg.bmin[0] = std::max(cfg.bmin[0], s.boundsMin.x);
    cfg.bmin[2] = std::max(cfg.bmin[2], s.boundsMin.z);
    cfg.bmax[0] = std::min(cfg.bmax[0], s.boundsMax.x);
    cfg.bmax[2] = std::min(cfg.bmax[2], s.boundsMax.z);
    if (cfg.bmin[0] >= cfg.bmax[0] || cfg.bmin[2] >= cfg.bmax[2]) return false;
  }
  // Raises the ceiling over the tallest obstacle plus an agent's height, so that headroom above
  // the top surfaces stays inside the grid's box.
  for (const NavObstacle& o : obstacles) cfg.bmax[1] = std::max(cfg.bmax[1], o.max.y);
  cfg.bmax[1] += s.agentHeight;
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

  RecastBuild b;
  b.solid = rcAllocHeightfield();
  if (!rcCreateHeightfield(&b.ctx, *b.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    return Failed("rcCreateHeightfield");
  // Walkability by our own normals: either winding counts, so single-sided ground works.
  const float minUp = std::cos(cfg.walkableSlopeAngle * math::kDeg2Rad);
  std::vector<unsigned char> areas(static_cast<size_t>(nt), RC_NULL_AREA);
  // With a limit of 45 degrees minUp is about 0.707: a 30 degree ramp has |n.y| of about 0.866 and
  // passes, a wall has 0 and does not. Triangles that fail are still rasterized below, because
  // they block the way.
  for (int t = 0; t < nt; ++t) {
    const Vec3& a = vertices[triangles[t * 3]];
    Vec3 n = math::Normalized(glm::cross(vertices[triangles[t * 3 + 1]] - a, vertices[triangles[t * 3 + 2]] - a));
    if (std::abs(n.y) >= minUp) areas[t] = RC_WALKABLE_AREA;
  }
  if (!rcRasterizeTriangles(&b.ctx, verts.data(), nv, triangles.data(), areas.data(), nt, *b.solid, cfg.walkableClimb))
    return Failed("rcRasterizeTriangles");
  // Order matters: this filter lets agents step over low things such as kerbs and would undo the
  // ledge filter's work if it ran after it. The last filter removes floor without room for an
  // agent to stand.
  rcFilterLowHangingWalkableObstacles(&b.ctx, cfg.walkableClimb, *b.solid);
  rcFilterLedgeSpans(&b.ctx, cfg.walkableHeight, cfg.walkableClimb, *b.solid);
  rcFilterWalkableLowHeightSpans(&b.ctx, cfg.walkableHeight, *b.solid);

  b.chf = rcAllocCompactHeightfield();
  if (!rcBuildCompactHeightfield(&b.ctx, cfg.walkableHeight, cfg.walkableClimb, *b.solid, *b.chf))
    return Failed("rcBuildCompactHeightfield");
  // Before erosion, so that agents keep their radius from the solids too.
  for (const NavObstacle& o : obstacles) {
    // Nothing stands on a solid either: its roof goes too.
    const float mn[3] = {o.min.x, o.min.y - s.agentHeight, o.min.z},
                mx[3] = {o.max.x, o.max.y + s.agentHeight, o.max.z};
    // A solid from y = 0 to 3 with agents 2 high clears y from -2 to 5. The box is not widened in
    // x and z, since the erosion that follows adds the agent's radius around it.
    rcMarkBoxArea(&b.ctx, mn, mx, RC_NULL_AREA, *b.chf);
  }
  if (!rcErodeWalkableArea(&b.ctx, cfg.walkableRadius, *b.chf)) return Failed("rcErodeWalkableArea");
  // The regions are grown from this distance field, so it has to be ready first. The border size
  // of 0 in the next step fits an area made as one tile.
  if (!rcBuildDistanceField(&b.ctx, *b.chf)) return Failed("rcBuildDistanceField");
  if (!rcBuildRegions(&b.ctx, *b.chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) return Failed("rcBuildRegions");
  b.cset = rcAllocContourSet();
  if (!rcBuildContours(&b.ctx, *b.chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *b.cset))
    return Failed("rcBuildContours");
  b.pmesh = rcAllocPolyMesh();
  if (!rcBuildPolyMesh(&b.ctx, *b.cset, cfg.maxVertsPerPoly, *b.pmesh)) return Failed("rcBuildPolyMesh");
  b.dmesh = rcAllocPolyMeshDetail();
  if (!rcBuildPolyMeshDetail(&b.ctx, *b.pmesh, *b.chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *b.dmesh))
    return Failed("rcBuildPolyMeshDetail");
  if (b.pmesh->npolys == 0) return false;  // nothing walkable: not an error
  for (int i = 0; i < b.pmesh->npolys; ++i) {
    // Recast leaves polygon flags at zero, and the query filter would then skip every polygon.
    b.pmesh->flags[i] = kWalkFlag;
    if (b.pmesh->areas[i] == RC_WALKABLE_AREA) b.pmesh->areas[i] = 0;
  }

  // These pointers only borrow from b; dtCreateNavMeshData copies what it needs into a block of
  // its own. Agent sizes are given in world units here, not in cells as in cfg.
  dtNavMeshCreateParams p{};
  p.verts = b.pmesh->verts;
  p.vertCount = b.pmesh->nverts;
  p.polys = b.pmesh->polys;
  p.polyAreas = b.pmesh->areas;
  p.polyFlags = b.pmesh->flags;
  p.polyCount = b.pmesh->npolys;
  p.nvp = b.pmesh->nvp;
  p.detailMeshes = b.dmesh->meshes;
  p.detailVerts = b.dmesh->verts;
  p.detailVertsCount = b.dmesh->nverts;
  p.detailTris = b.dmesh->tris;
  p.detailTriCount = b.dmesh->ntris;
  p.walkableHeight = s.agentHeight;
  p.walkableRadius = s.agentRadius;
  p.walkableClimb = s.agentMaxClimb;
  rcVcopy(p.bmin, b.pmesh->bmin);
  rcVcopy(p.bmax, b.pmesh->bmax);
  p.cs = cfg.cs;
  p.ch = cfg.ch;
  p.buildBvTree = true;
  unsigned char* navData = nullptr;
  int navSize = 0;
  if (!dtCreateNavMeshData(&p, &navData, &navSize)) return Failed("dtCreateNavMeshData");
  // Adopt takes the block over whether it succeeds or fails, so nothing is freed here.
  return impl_->Adopt(navData, navSize);
}

bool NavMeshData::SamplePosition(const Vec3& source, float maxDistance, NavMeshHit& hit) const {
  hit = {};
  // Written as a negated comparison so that NaN is refused along with zero and negative distances.
  if (!IsBuilt() || !(maxDistance > 0)) return false;
  Vec3 onPoly;
  if (!impl_->Nearest(source, Vec3(maxDistance), onPoly)) return false;
  float d = glm::length(onPoly - source);
  // With maxDistance 1, a point offset by 0.9 in both x and z is in the box but about 1.27 away.
  if (d > maxDistance) return false;  // inside the search box but outside the sphere
  hit = {onPoly, d, true};
  return true;
}

// Finds a corridor of polygons first, then pulls it straight into corners. A true result means
// there is a path to follow, not that it reaches the target; path.complete tells that.
bool NavMeshData::CalculatePath(const Vec3& from, const Vec3& to, NavMeshPath& path) const {
  path = {};
  if (!IsBuilt()) return false;
  Vec3 start, end;
  dtPolyRef startRef = impl_->Nearest(from, Vec3(2, 4, 2), start);
  // The end may lie well off the area: head for the nearest walkable point instead.
  dtPolyRef endRef = impl_->Nearest(to, Vec3(2, 4, 2), end);
  // Only the end gets this wide second search; a start that is off the area by more than the small
  // box fails.
  if (!endRef) endRef = impl_->Nearest(to, Vec3(50, 50, 50), end);
  if (!startRef || !endRef) return false;
  dtPolyRef polys[kMaxPathPolys];
  int npolys = 0;
  dtStatus st =
      impl_->query->findPath(startRef, endRef, &start.x, &end.x, &impl_->filter, polys, &npolys, kMaxPathPolys);
  if (dtStatusFailed(st) || npolys == 0) return false;
  Vec3 last = end;
  if (polys[npolys - 1] != endRef) {  // partial: go as near as the last polygon allows
    bool over = false;
    impl_->query->closestPointOnPoly(polys[npolys - 1], &end.x, &last.x, &over);
  }
  // Three floats per corner, for up to kMaxPathPolys corners.
  float straight[kMaxPathPolys * 3];
  int n = 0;
  if (dtStatusFailed(impl_->query->findStraightPath(&start.x, &last.x, polys, npolys, straight, nullptr, nullptr, &n,
                                                    kMaxPathPolys)) ||
      n == 0)
    return false;
  path.corners.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) path.corners.emplace_back(straight[i * 3], straight[i * 3 + 1], straight[i * 3 + 2]);
  // Complete needs a full corridor and an end within 0.5 of the target, measured without height. A
  // target 3 units beyond the edge still gets a path, but complete is false.
  path.complete = !dtStatusDetail(st, DT_PARTIAL_RESULT) && glm::length(Vec2(end.x - to.x, end.z - to.z)) < 0.5f;
  return true;
}

bool NavMeshData::RandomPoint(Vec3& out) const {
  if (!IsBuilt()) return false;
  dtPolyRef ref = 0;
  float p[3];
  if (dtStatusFailed(impl_->query->findRandomPoint(&impl_->filter, RandomUnit, &ref, p)) || ref == 0) return false;
  out = {p[0], p[1], p[2]};
  return true;
}

bool NavMeshData::RandomPointAround(const Vec3& centre, float radius, Vec3& out) const {
  if (!IsBuilt() || !(radius > 0)) return false;
  Vec3 start;
  dtPolyRef startRef = impl_->Nearest(centre, Vec3(2, 4, 2), start);
  if (!startRef) return false;
  // Detour's circle test admits polygons that merely touch it: draw until a point lies inside.
  for (int attempt = 0; attempt < 16; ++attempt) {
    dtPolyRef ref = 0;
    float p[3];
    if (dtStatusFailed(impl_->query->findRandomPointAroundCircle(startRef, &start.x, radius, &impl_->filter, RandomUnit,
                                                                 &ref, p)) ||
        ref == 0)
      return false;
    const Vec3 q(p[0], p[1], p[2]);
    // Measured from the requested centre, not from the snapped start the draw is made around, and
    // without height. After 16 misses the call gives up and leaves out unchanged.
    if (glm::length(Vec2(q.x - centre.x, q.z - centre.z)) <= radius) {
      out = q;
      return true;
    }
  }
  return false;
}

// --- System ----------------------------------------------------------------------------

NavSystem* NavSystem::Current() {
  Runtime* rt = Runtime::Current();
  return rt ? rt->GetSystem<NavSystem>() : nullptr;
}

// Adding a surface twice lists it once but still forces a rebuild. The list does not own its
// surfaces and CollectSources follows each pointer, so a surface must be removed before it is
// destroyed.
void NavSystem::Add(NavMeshSurface* s) {
  if (std::find(surfaces_.begin(), surfaces_.end(), s) == surfaces_.end()) surfaces_.push_back(s);
  dirty_ = true;
}

void NavSystem::Remove(NavMeshSurface* s) {
  surfaces_.erase(std::remove(surfaces_.begin(), surfaces_.end(), s), surfaces_.end());
  dirty_ = true;
}

// Identifies everything a build depends on, so that a baked file is used only for the same input.
// A new build setting must be added here too, or files baked with its old value would still match.
uint64_t NavSources::Key() const {
  Fnv f;
  f.Add(kRecipe);
  f.Add(DT_NAVMESH_VERSION);
  const NavMeshBuildSettings& s = settings;
  for (float v : {s.cellSize, s.cellHeight, s.agentHeight, s.agentRadius, s.agentMaxClimb, s.agentMaxSlope,
                  s.boundsMin.x, s.boundsMin.y, s.boundsMin.z, s.boundsMax.x, s.boundsMax.y, s.boundsMax.z})
    f.Add(v);
  // Each list's length goes in before its contents, so moving data from one list to the next
  // changes the key.
  f.Add(vertices.size());
  for (const Vec3& v : vertices) f.Add(&v.x, sizeof(float) * 3);
  f.Add(triangles.size());
  f.Add(triangles.data(), triangles.size() * sizeof(int));
  f.Add(obstacles.size());
  for (const NavObstacle& o : obstacles) {
    f.Add(&o.min.x, sizeof(float) * 3);
    f.Add(&o.max.x, sizeof(float) * 3);
  }
  return f.h;
}

NavSources NavSystem::CollectSources() const {
  NavSources src;
  for (NavMeshSurface* s : surfaces_) {
    s->CollectSources(src.vertices, src.triangles, src.obstacles);
    src.settings = s->settings;  // the last surface's sizes hold for all
    if (s->size.x > 0 && s->size.z > 0) {
      Vec3 c = s->transform().position();
      // Size is the full extent, centred on the surface: a size of 10 at x = 5 spans 0 to 10.
      src.settings.boundsMin = c - s->size * 0.5f;
      src.settings.boundsMax = c + s->size * 0.5f;
    }
    // The first surface that belongs to a scene names the baked file.
    if (src.scene.empty() && s->gameObject().scene()) src.scene = s->gameObject().scene()->name;
  }
  return src;
}

// File: "PNAV", the key, the area's size and checksum, then the area's bytes.
bool NavSystem::WriteBaked(const std::string& file, uint64_t key, const NavMeshData& data) {
  const std::vector<unsigned char> bytes = data.Save();
  if (bytes.empty()) return false;
  Fnv sum;
  sum.Add(bytes.data(), bytes.size());
  const uint64_t size = bytes.size();
  // Written beside the target and renamed only once complete, so a failed write does not damage an
  // existing baked file. The inner block closes the stream before the rename.
  const std::string tmp = file + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(kBakedMagic, 4);
    out.write(reinterpret_cast<const char*>(&key), sizeof key);
    out.write(reinterpret_cast<const char*>(&size), sizeof size);
    out.write(reinterpret_cast<const char*>(&sum.h), sizeof sum.h);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) return false;
  }
  std::error_code ec;
  std::filesystem::rename(tmp, file, ec);
  return !ec;
}

// Rejects on the first mismatch, in file order: magic, key, size, length, then checksum. The
// numbers are read in the machine's own byte order, as WriteBaked writes them.
bool NavSystem::ReadBaked(const std::string& file, uint64_t key, NavMeshData& data) {
  std::ifstream in(file, std::ios::binary);
  char magic[4] = {};
  uint64_t fileKey = 0, size = 0, sum = 0;
  if (!in.read(magic, 4) || std::memcmp(magic, kBakedMagic, 4) != 0) return false;
  if (!in.read(reinterpret_cast<char*>(&fileKey), sizeof fileKey) || fileKey != key) return false;
  if (!in.read(reinterpret_cast<char*>(&size), sizeof size) || !in.read(reinterpret_cast<char*>(&sum), sizeof sum))
    return false;
  // Limits the size to 64 MiB before memory is reserved for it, since a damaged file may hold any
  // number here.
  if (size == 0 || size > (64u << 20)) return false;
  std::vector<unsigned char> bytes(size);
  // The file must end exactly where the area does, so both a short and an overlong file are
  // refused.
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)) || in.peek() != EOF)
    return false;
  Fnv check;
  check.Add(bytes.data(), bytes.size());
  return check.h == sum && data.Load(bytes);
}

// Rebuilds only when surfaces have changed since the last call. The pointer belongs to the system
// and stops being valid at the next rebuild, so fetch it again instead of keeping it. It is null
// when there are no triangles or nothing is walkable.
const NavMeshData* NavSystem::Data() {
  if (dirty_) {
    // Cleared before the work, so a failed build is not repeated, with its warning, on each query.
    dirty_ = false;
    fromBaked_ = false;
    data_.reset();
    const NavSources src = CollectSources();
    if (!src.triangles.empty()) {
      auto d = std::make_unique<NavMeshData>();
      const std::string file =
          bakedFolder_.empty() || src.scene.empty() ? std::string() : bakedFolder_ + "/" + src.scene + ".nav";
      const uint64_t key = file.empty() ? 0 : src.Key();
      // While baking, the old file is not read, so the result comes from the current geometry. A
      // failed read is no obstacle to the build below, which starts by freeing d.
      if (!file.empty() && !baking_ && ReadBaked(file, key, *d)) {
        data_ = std::move(d);
        fromBaked_ = true;
      } else if (d->Build(src.vertices, src.triangles, src.obstacles, src.settings)) {
        std::error_code ec;
        if (baking_ && !file.empty()) {
          if (WriteBaked(file, key, *d)) log::Info("NavMesh: baked {} ({} polygons)", file, d->PolygonCount());
          else log::Warn("NavMesh: cannot write {}", file);
        } else if (!file.empty() && std::filesystem::exists(file, ec)) {
          log::Warn(
              "NavMesh: {} was baked from other colliders than the scene has now; built it instead "
              "(scripts/make-navmesh bakes it again)",
              file);
        }
        data_ = std::move(d);
      } else {
        log::Warn("NavMesh: no walkable area could be built from {} triangles", src.triangles.size() / 3);
      }
    }
  }
  return data_.get();
}

// May be called repeatedly: an existing system is returned with its surfaces intact.
NavSystem& InstallNav(Runtime& rt) {
  if (auto* s = rt.GetSystem<NavSystem>()) return *s;
  return *rt.AddSystem(std::make_unique<NavSystem>());
}

// The hit is cleared here as well, because without an area the call that would clear it is not
// reached. The argument order differs from NavMeshData's version.
bool NavMesh::SamplePosition(const Vec3& source, NavMeshHit& hit, float maxDistance) {
  hit = {};
  NavSystem* sys = NavSystem::Current();
  const NavMeshData* d = sys ? sys->Data() : nullptr;
  return d && d->SamplePosition(source, maxDistance, hit);
}

bool NavMesh::RandomPointAround(const Vec3& centre, float radius, Vec3& out) {
  NavSystem* sys = NavSystem::Current();
  const NavMeshData* d = sys ? sys->Data() : nullptr;
  return d && d->RandomPointAround(centre, radius, out);
}

bool NavMesh::CalculatePath(const Vec3& from, const Vec3& to, NavMeshPath& path) {
  path = {};
  NavSystem* sys = NavSystem::Current();
  const NavMeshData* d = sys ? sys->Data() : nullptr;
  return d && d->CalculatePath(from, to, path);
}

}  // namespace engine
