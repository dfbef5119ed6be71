/*
 * Turns published voice lists into stereo output. Publish leaves a snapshot in pending_, the one
 * member shared under the mutex; Render moves it to current_, adds up its voices, then applies the
 * master gain and the limiter. Between calls Render keeps a cursor per voice, holding position and
 * last gains, and the limiter's envelope, so consecutive buffers join without a jump.
 */
#include "engine/audio/mixer_core.h"

#include <algorithm>
#include <cmath>

namespace engine {

void MixerCore::Publish(std::shared_ptr<const MixSnapshot> snapshot) {
  // Taking the replaced snapshot out lets its voices be freed after the lock is released, so the
  // lock covers only pointer moves and Render's try_lock seldom fails.
  std::shared_ptr<const MixSnapshot> old;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    old = std::move(pending_);
    pending_ = std::move(snapshot);
  }
  // `old` is released here, on the game thread.
}

void MixerCore::Render(float* out, int frames) {
  std::fill(out, out + 2 * static_cast<size_t>(std::max(0, frames)), 0.f);
  if (mutex_.try_lock()) {
    // Moving empties pending_, so a call with nothing new goes on with current_.
    if (pending_) current_ = std::move(pending_);
    mutex_.unlock();
  }
  if (!current_ || frames <= 0) return;

  next_.clear();
  const float inv = 1.f / static_cast<float>(frames);
  for (const MixVoice& v : current_->voices) {
    if (!v.data || v.frames <= 0) continue;
    auto it = std::find_if(cursors_.begin(), cursors_.end(), [&](const Cursor& c) { return c.id == v.id; });
    Cursor c;
    if (it != cursors_.end() && it->generation == v.generation) {
      c = *it;
    } else {
      // A new voice or generation starts at its target gains, so only later gain changes ramp.
      c = {v.id, v.generation, v.startFrame, v.flat, v.spatialL, v.spatialR, false};
    }
    if (!c.done) {
      const float* s = v.data->data();
      const int ch = v.channels;
      const double len = v.frames;
      const float dFlat = (v.flat - c.flat) * inv, dL = (v.spatialL - c.spatialL) * inv,
                  dR = (v.spatialR - c.spatialR) * inv;
      float gFlat = c.flat, gL = c.spatialL, gR = c.spatialR;
      double pos = c.pos;
      for (int i = 0; i < frames; ++i) {
        if (pos >= len) {
          if (!v.loop) {
            c.done = true;
            break;
          }
          // fmod keeps the fraction and copes with steps longer than the clip: at length 4,
          // position 4.5 becomes 0.5.
          pos = std::fmod(pos, len);
        }
        const int i0 = static_cast<int>(pos);
        int i1 = i0 + 1;
        // The last frame blends into the first when looping; otherwise it blends with itself,
        // never reading past the end.
        if (i1 >= v.frames) i1 = v.loop ? 0 : i0;
        const float t = static_cast<float>(pos - i0);
        float left, right;
        const float* a = s + static_cast<size_t>(i0) * ch;
        const float* b = s + static_cast<size_t>(i1) * ch;
        left = a[0] + (b[0] - a[0]) * t;
        right = ch > 1 ? a[1] + (b[1] - a[1]) * t : left;
        const float mono = 0.5f * (left + right);
        gFlat += dFlat;
        gL += dL;
        gR += dR;
        out[2 * i] += left * gFlat + mono * gL;
        out[2 * i + 1] += right * gFlat + mono * gR;
        pos += v.step;
      }
      c.pos = pos;
    }
    c.flat = v.flat;
    c.spatialL = v.spatialL;
    c.spatialR = v.spatialR;
    // Finished voices keep their cursor too, otherwise one still listed would start again in the
    // next buffer. Voices gone from the snapshot lose theirs at the swap.
    next_.push_back(c);
  }
  std::swap(cursors_, next_);
  const float master = current_->masterGain;
  if (!current_->limit) {
    for (int i = 0; i < 2 * frames; ++i) out[i] = std::clamp(out[i] * master, -1.f, 1.f);
    return;
  }
  // Per-frame decay: 0.15 s × 48000 is 7200 frames, after which a silent input leaves the envelope
  // at 1/e, about 37 %.
  static const float release = static_cast<float>(std::exp(-1.0 / (kLimitRelease * kRate)));
  float env = envelope_;
  for (int i = 0; i < frames; ++i) {
    float& l = out[2 * i];
    float& r = out[2 * i + 1];
    l *= master;
    r *= master;
    const float peak = std::max(std::fabs(l), std::fabs(r));
    env = std::max(peak, env * release);
    if (env > kLimitThreshold) {
      // One gain for both sides keeps the stereo balance. A peak of 1.6 bends to about 0.948, a
      // gain of about 0.59.
      const float g = LimitCurve(env) / env;
      l *= g;
      r *= g;
    }
    l = std::clamp(l, -1.f, 1.f);  // only a NaN-free guard now: the curve stays below 1
    r = std::clamp(r, -1.f, 1.f);
  }
  // An infinite envelope would never decay and would mute later buffers.
  envelope_ = std::isfinite(env) ? env : 0.f;
}

float MixerCore::LimitCurve(float e) {
  // Written as a negation so that NaN is returned as it came. Just above the threshold tanh(x) is
  // close to x, so the curve leaves the straight part without a kink.
  if (!(e > kLimitThreshold)) return e;
  const float room = kLimitCeiling - kLimitThreshold;
  return kLimitThreshold + room * std::tanh((e - kLimitThreshold) / room);
}

}  // namespace engine
