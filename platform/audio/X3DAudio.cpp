/*
 * Turns the placement and motion of a listener and an emitter into per-output gains, a Doppler
 * factor, a distance and an angle, and hands them to a cue. XACT3DInitialize must come first,
 * since it fills the handle from which XACT3DCalculate takes the speed of sound. XACT3DCalculate
 * writes its results into the caller's DSP settings, and XACT3DApply passes those on to the cue.
 * Nothing is kept between calls except what the handle holds.
 */
#include "platform/audio/X3DAudio.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// What the opaque handle bytes hold; it is copied in and out with memcpy, so it must stay
// trivially copyable and fit the handle's size.
struct Instance {
    DWORD speakerMask;
    UINT channels;
    float speedOfSound;
};
static_assert(sizeof(Instance) <= X3DAUDIO_HANDLE_BYTESIZE);

X3DAUDIO_VECTOR sub(const X3DAUDIO_VECTOR& a, const X3DAUDIO_VECTOR& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
float dot(const X3DAUDIO_VECTOR& a, const X3DAUDIO_VECTOR& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
X3DAUDIO_VECTOR cross(const X3DAUDIO_VECTOR& a, const X3DAUDIO_VECTOR& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float length(const X3DAUDIO_VECTOR& a) {
    return std::sqrt(dot(a, a));
}

} // namespace

HRESULT XACT3DInitialize(IXACT3Engine* engine, X3DAUDIO_HANDLE instance) {
    if (!engine || !instance)
        return E_POINTER;
    WAVEFORMATEXTENSIBLE format;
    HRESULT hr = engine->GetFinalMixFormat(&format);
    if (FAILED(hr))
        return hr;
    // The speed given here stays in force when the settings have no such variable. The handle is a
    // snapshot: a later change of the global variable arrives only with another initialisation.
    Instance in{format.dwChannelMask, format.Format.nChannels, 343.5f};
    const XACTVARIABLEINDEX speed = engine->GetGlobalVariableIndex("SpeedOfSound");
    if (speed != XACTVARIABLEINDEX_INVALID)
        engine->GetGlobalVariable(speed, &in.speedOfSound);
    std::memset(instance, 0, X3DAUDIO_HANDLE_BYTESIZE);
    std::memcpy(instance, &in, sizeof in);
    return S_OK;
}

// Nothing is normalised here, so the listener's front and top must be perpendicular unit vectors
// for the pan and angle to be right. The matrix needs room for the destination count times one or
// two source channels.
HRESULT XACT3DCalculate(const X3DAUDIO_HANDLE instance, const X3DAUDIO_LISTENER* listener,
                        X3DAUDIO_EMITTER* emitter, X3DAUDIO_DSP_SETTINGS* dsp) {
    if (!instance || !listener || !emitter || !dsp || !dsp->pMatrixCoefficients)
        return E_POINTER;
    Instance in;
    std::memcpy(&in, instance, sizeof in);
    const X3DAUDIO_VECTOR toEmitter = sub(emitter->Position, listener->Position);
    const float distance = length(toEmitter);
    const float scaler = emitter->CurveDistanceScaler > 0 ? emitter->CurveDistanceScaler : 1.0f;
    // Full level up to one scaler's distance, then inverse: with scaler 10, distance 5 gives 1 and
    // distance 40 gives 0.25.
    const float attenuation = 1.0f / std::max(1.0f, distance / scaler);

    // Direction in the listener's frame: right = top x front (left-handed).
    const X3DAUDIO_VECTOR right = cross(listener->OrientTop, listener->OrientFront);
    // An emitter at the listener's own position has no direction; it counts as straight ahead,
    // which also avoids dividing by zero.
    float side = 0.0f, ahead = 1.0f;
    if (distance > 1e-6f) {
        side = dot(toEmitter, right) / distance;
        ahead = dot(toEmitter, listener->OrientFront) / distance;
    }
    side = std::clamp(side, -1.0f, 1.0f);
    // Equal-power pan: centre gives both outputs 1/sqrt(2)... scaled so the
    // centre keeps unit level on each side.
    const float angle = (side + 1.0f) * 0.25f * 3.14159265f;
    // Side 0 gives 1 on both outputs; side 1 (fully right) gives 0 left and about 1.414 right.
    const float left = std::cos(angle) * 1.41421356f;
    const float rightGain = std::sin(angle) * 1.41421356f;
    const UINT src = std::max<UINT>(1, std::min<UINT>(dsp->SrcChannelCount, 2));
    const UINT dst = dsp->DstChannelCount;
    for (UINT d = 0; d < dst; ++d)
        for (UINT s = 0; s < src; ++s) {
            // Outputs beyond the first two stay silent.
            float v = 0.0f;
            if (d == 0)
                v = left;
            else if (d == 1)
                v = rightGain;
            dsp->pMatrixCoefficients[d * src + s] = v * attenuation;
        }

    // Doppler: velocities along the line from the listener to the emitter.
    const float c = in.speedOfSound > 0 ? in.speedOfSound : 343.5f;
    float vl = 0.0f, ve = 0.0f;
    if (distance > 1e-6f) {
        vl = dot(listener->Velocity, toEmitter) / distance * emitter->DopplerScaler;
        ve = dot(emitter->Velocity, toEmitter) / distance * emitter->DopplerScaler;
    }
    // Keeping both speeds within 0.9 c holds the divisor below at 0.1 c or more.
    vl = std::clamp(vl, -0.9f * c, 0.9f * c);
    ve = std::clamp(ve, -0.9f * c, 0.9f * c);
    // Above 1 when the two approach. With c = 343.5, a still listener and an emitter receding at
    // 34.35, it is 343.5 / 377.85, about 0.91.
    dsp->DopplerFactor = std::clamp((c + vl) / (c + ve), 0.0f, 4.0f);
    dsp->ListenerVelocityComponent = vl;
    dsp->EmitterVelocityComponent = ve;
    dsp->EmitterToListenerDistance = distance;
    dsp->EmitterToListenerAngle = std::atan2(side, ahead);
    dsp->LPFDirectCoefficient = 1.0f;
    dsp->LPFReverbCoefficient = 1.0f;
    dsp->ReverbLevel = 0.0f;
    return S_OK;
}

HRESULT XACT3DApply(const X3DAUDIO_DSP_SETTINGS* dsp, IXACT3Cue* cue) {
    if (!dsp || !cue || !dsp->pMatrixCoefficients)
        return E_POINTER;
    HRESULT hr =
        cue->SetMatrixCoefficients(dsp->SrcChannelCount, dsp->DstChannelCount, dsp->pMatrixCoefficients);
    if (FAILED(hr))
        return hr;
    const struct {
        const char* name;
        float value;
    } vars[] = {{"Distance", dsp->EmitterToListenerDistance},
                {"DopplerPitchScalar", dsp->DopplerFactor},
                {"OrientationAngle", dsp->EmitterToListenerAngle * (180.0f / 3.14159265f)}};
    for (const auto& v : vars) {
        // A variable the cue does not know is skipped, and the others are still set.
        const XACTVARIABLEINDEX i = cue->GetVariableIndex(v.name);
        if (i != XACTVARIABLEINDEX_INVALID)
            cue->SetVariable(i, v.value);
    }
    return S_OK;
}
