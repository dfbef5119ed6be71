// Audio types read from content: clips by name, mixer groups by "<mixer>/<group>", and the
// errors a designer sees.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/audio/audio_content.h"
#include "engine/audio/audio_source.h"
#include "engine/content/content_system.h"
#include "engine/testing/world.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Gives each test its own content root, named after the process id and the test, so tests running
// in parallel do not overwrite each other's files. The constructor writes one sound and one mixer;
// the templates come from the tests themselves.
class AudioContentFiles : public ::testing::Test {
 protected:
  AudioContentFiles() {
    root_ = fs::temp_directory_path() / ("patroller_engine_audio_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(root_ / "data");
    fs::create_directories(root_ / "templates");
    fs::create_directories(root_ / "sounds");
    // The smallest 8-bit mono WAV: four samples at 8 kHz.
    std::ofstream f(root_ / "sounds" / "Beep 1.wav", std::ios::binary);
    const unsigned char wav[48] = {'R',  'I',  'F', 'F', 40,   0,    0, 0, 'W',  'A',  'V',  'E',
                                   'f',  'm',  't', ' ', 16,   0,    0, 0, 1,    0,    1,    0,
                                   0x40, 0x1f, 0,   0,   0x40, 0x1f, 0, 0, 1,    0,    8,    0,
                                   'd',  'a',  't', 'a', 4,    0,    0, 0, 0x80, 0x90, 0x80, 0x70};
    f.write(reinterpret_cast<const char*>(wav), 48);
    Write("data/mixer.json", R"({"type": "AudioMixer", "name": "Main",
      "groups": [{"name": "Master"}, {"name": "Music", "parent": "Master", "volume": -6}],
      "exposedParameters": [{"name": "Music Volume", "group": "Music"}]})");
    RegisterAudioTypes(registry_);
  }
  ~AudioContentFiles() override { fs::remove_all(root_); }
  void Write(const std::string& rel, const std::string& text) { std::ofstream(root_ / rel) << text; }
  // The ContentSystem is created on first use, after the constructor has filled the folders and
  // the registry. The runtime owns it and cs_ only borrows it, so later calls return the same
  // system.
  content::ContentSystem& Content() {
    if (!cs_) {
      cs_ = world_.runtime().AddSystem(std::make_unique<content::ContentSystem>(root_.string(), registry_));
    }
    return *cs_;
  }
  // An empty result means the template loaded without a ContentError. Exceptions of other types
  // pass through and fail the test.
  std::string ErrorOf(const std::string& templateName) {
    try {
      Content().LoadTemplate(templateName);
    } catch (const content::ContentError& e) {
      return e.what();
    }
    return "";
  }

  fs::path root_;
  Registry registry_;
  // Declared after registry_ and so destroyed before it, because the content system added to this
  // world was given that registry.
  testing::World world_;
  content::ContentSystem* cs_ = nullptr;
};

// Follows the names through the whole path: template to AudioSource fields, then to an instance,
// whose fields are the ones checked.
TEST_F(AudioContentFiles, SourceReadsClipAndGroupByName) {
  Write("templates/PF Speaker.json", R"({"components": [{"type": "AudioSource", "clip": "Beep 1",
      "outputAudioMixerGroup": "Main/Music", "spatialBlend": 0.5, "rolloffMode": "Linear", "loop": true}]})");
  GameObject* proto = Content().LoadTemplate("PF Speaker");
  ASSERT_NE(proto, nullptr);
  GameObject* g = Instantiate(*proto);
  auto* s = g->GetComponent<AudioSource>();
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->clip, nullptr);
  EXPECT_EQ(s->clip->name(), "Beep 1");
  EXPECT_EQ(s->clip->samples(), 4);
  ASSERT_NE(s->outputAudioMixerGroup, nullptr);
  EXPECT_EQ(s->outputAudioMixerGroup->name, "Music");
  EXPECT_FLOAT_EQ(s->outputAudioMixerGroup->volume, -6);
  EXPECT_EQ(s->rolloffMode, AudioRolloffMode::Linear);
  // Play returns early without a clip or on an inactive source, so IsPlaying also shows that the
  // instance is active and enabled.
  s->Play();
  EXPECT_TRUE(s->IsPlaying());
  auto* mixer = s->outputAudioMixerGroup->audioMixer;
  // The parameter writes to the same group object the source points at, so the volume seen through
  // the source goes from -6 to -20.
  EXPECT_TRUE(mixer->SetFloat("Music Volume", -20));
  EXPECT_FLOAT_EQ(s->outputAudioMixerGroup->volume, -20);
}

// Each row holds a field, raw JSON for its value and a piece of the expected message. The quotes
// are part of the value, so 3 arrives as a number and not as a string. The group rows cover a name
// without a slash, a known mixer without that group, and an unknown mixer.
TEST_F(AudioContentFiles, BadNamesAreContentErrors) {
  struct Case {
    const char* field;
    const char* value;
    const char* says;
  };
  const Case cases[] = {
      {"clip", "\"Missing 1\"", "Missing 1"},
      {"clip", "3", "a sound name"},
      {"outputAudioMixerGroup", "\"Main\"", "<mixer>/<group>"},
      {"outputAudioMixerGroup", "\"Main/Drums\"", "a group Drums"},
      {"outputAudioMixerGroup", "\"Other/Music\"", "an AudioMixer named Other"},
  };
  int i = 0;
  for (const Case& c : cases) {
    // Numbered names ("PF Bad 0", "PF Bad 1") give each case its own file, which lets the last
    // check require that the error names the file at fault.
    const std::string name = "PF Bad " + std::to_string(i++);
    Write("templates/" + name + ".json",
          std::string(R"({"components": [{"type": "AudioSource", ")") + c.field + "\": " + c.value + "}]}");
    const std::string err = ErrorOf(name);
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    EXPECT_NE(err.find(name + ".json"), std::string::npos) << err;
  }
}

// The JSON itself is well formed; it is Build that rejects the parent "Nowhere" with
// std::invalid_argument. The test holds OnLoaded to turning that into a ContentError.
TEST_F(AudioContentFiles, BadMixerTreeIsAContentError) {
  Write("data/broken.json", R"({"type": "AudioMixer", "name": "Broken",
      "groups": [{"name": "Master"}, {"name": "Music", "parent": "Nowhere"}]})");
  EXPECT_THROW(Content().LoadAsset("Broken", typeid(AudioMixer)), content::ContentError);
}

}  // namespace
}  // namespace engine
