/*
 * Passes the registry on to the kit, which registers its settings.
 */
#include "ads/register.h"

#include "ads/kit/quill_settings.h"

namespace patroller {

void RegisterAds(engine::Registry& r) { QuillStudios::RegisterQuillSettings(r); }

}  // namespace patroller
