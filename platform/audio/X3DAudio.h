#pragma once
// Positional sound for cues: one listener, one emitter per cue, and the
// output matrix, distance and Doppler factor that follow from them.
// Left-handed coordinates as the game's: x right, y up, z forward.

#include "platform/audio/XACT.h"

struct X3DAUDIO_VECTOR {
    float x = 0, y = 0, z = 0;
};

// Named by the records; our calculation uses no cones or custom curves.
struct X3DAUDIO_CONE;
struct X3DAUDIO_DISTANCE_CURVE;

struct X3DAUDIO_LISTENER {
    X3DAUDIO_VECTOR OrientFront;
    X3DAUDIO_VECTOR OrientTop;
    X3DAUDIO_VECTOR Position;
    X3DAUDIO_VECTOR Velocity;
    X3DAUDIO_CONE* pCone = nullptr;
};

struct X3DAUDIO_EMITTER {
    X3DAUDIO_CONE* pCone = nullptr;
    X3DAUDIO_VECTOR OrientFront;
    X3DAUDIO_VECTOR OrientTop;
    X3DAUDIO_VECTOR Position;
    X3DAUDIO_VECTOR Velocity;
    float InnerRadius = 0;
    float InnerRadiusAngle = 0;
    UINT ChannelCount = 0;
    float ChannelRadius = 0;
    float* pChannelAzimuths = nullptr;
    X3DAUDIO_DISTANCE_CURVE* pVolumeCurve = nullptr;
    X3DAUDIO_DISTANCE_CURVE* pLFECurve = nullptr;
    X3DAUDIO_DISTANCE_CURVE* pLPFDirectCurve = nullptr;
    X3DAUDIO_DISTANCE_CURVE* pLPFReverbCurve = nullptr;
    X3DAUDIO_DISTANCE_CURVE* pReverbCurve = nullptr;
    float CurveDistanceScaler = 0;
    float DopplerScaler = 0;
};

struct X3DAUDIO_DSP_SETTINGS {
    float* pMatrixCoefficients = nullptr; // DstChannelCount x SrcChannelCount, index d * src + s
    float* pDelayTimes = nullptr;
    UINT SrcChannelCount = 0;
    UINT DstChannelCount = 0;
    float LPFDirectCoefficient = 0;
    float LPFReverbCoefficient = 0;
    float ReverbLevel = 0;
    float DopplerFactor = 0;
    float EmitterToListenerAngle = 0;
    float EmitterToListenerDistance = 0;
    float EmitterVelocityComponent = 0;
    float ListenerVelocityComponent = 0;
};

constexpr size_t X3DAUDIO_HANDLE_BYTESIZE = 20;
using X3DAUDIO_HANDLE = BYTE[X3DAUDIO_HANDLE_BYTESIZE];

// Reads the engine's "SpeedOfSound" and its mix format into the handle.
HRESULT XACT3DInitialize(IXACT3Engine* engine, X3DAUDIO_HANDLE instance);
// Volume falls with distance / CurveDistanceScaler beyond 1 (inverse
// distance); the sound is panned by its direction around the listener.
HRESULT XACT3DCalculate(const X3DAUDIO_HANDLE instance, const X3DAUDIO_LISTENER* listener,
                        X3DAUDIO_EMITTER* emitter, X3DAUDIO_DSP_SETTINGS* dsp);
// Sets the cue's output matrix and its variables "Distance",
// "DopplerPitchScalar" and "OrientationAngle" (degrees).
HRESULT XACT3DApply(const X3DAUDIO_DSP_SETTINGS* dsp, IXACT3Cue* cue);
