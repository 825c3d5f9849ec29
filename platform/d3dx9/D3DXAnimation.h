#pragma once
// D3DX keyframe animation and skinning: animation sets of scale, rotation
// and translation keys per named output, a controller that plays sets on
// tracks and writes the blended result into registered matrices, and skin
// information that moves the vertices of a mesh with its bones.
//
// Key times are in ticks; a set's period is its last key time over its ticks
// per second. Scales and translations are interpolated linearly, rotations
// along the shorter arc. The controller keeps a global time and, per track,
// a set, priority, weight, speed, position and enable switch; advancing by dt
// moves the global time and every track's position by dt x speed, then sets
// every registered output that an enabled track animates to the weighted
// blend of the tracks (the weights divided by their sum; a single track is
// taken as it is). Outputs that no enabled track animates keep their values.
// Callback keys and events are not kept: a controller has room for them only
// in its counts.

#include "platform/d3d9/d3d9.h"
#include "platform/math/D3DXMath.h"

#include <string>
#include <vector>

enum D3DXPLAYBACK_TYPE : DWORD {
    D3DXPLAY_LOOP = 0,
    D3DXPLAY_ONCE = 1,
    D3DXPLAY_PINGPONG = 2,
};

enum D3DXPRIORITY_TYPE : DWORD {
    D3DXPRIORITY_LOW = 0,
    D3DXPRIORITY_HIGH = 1,
};

struct D3DXKEY_VECTOR3 {
    FLOAT Time = 0;
    D3DXVECTOR3 Value{0, 0, 0};
};

struct D3DXKEY_QUATERNION {
    FLOAT Time = 0;
    D3DXQUATERNION Value{0, 0, 0, 1};
};

struct D3DXKEY_CALLBACK {
    FLOAT Time = 0;
    void* pCallbackData = nullptr;
};

struct D3DXTRACK_DESC {
    D3DXPRIORITY_TYPE Priority = D3DXPRIORITY_LOW;
    FLOAT Weight = 1;
    FLOAT Speed = 1;
    double Position = 0;
    BOOL Enable = FALSE;
};

// Called for callback keys; kept for the signature of AdvanceTime.
class ID3DXAnimationCallbackHandler {
public:
    virtual ~ID3DXAnimationCallbackHandler() = default;
    virtual HRESULT HandleCallback(UINT track, void* callbackData) = 0;
};

class ID3DXAnimationSet : public IUnknown {
public:
    virtual const char* GetName() = 0;
    virtual double GetPeriod() = 0;
    // The position inside one period the playback type gives for a track position.
    virtual double GetPeriodicPosition(double position) = 0;
    virtual UINT GetNumAnimations() = 0;
    virtual HRESULT GetAnimationNameByIndex(UINT index, const char** name) = 0;
    virtual HRESULT GetAnimationIndexByName(const char* name, UINT* index) = 0;
    // Scale, rotation and translation of one animation at a periodic position (seconds).
    virtual HRESULT GetSRT(double periodicPosition, UINT animation, D3DXVECTOR3* scale, D3DXQUATERNION* rotation,
                           D3DXVECTOR3* translation) = 0;

protected:
    ~ID3DXAnimationSet() override = default;
};
using LPD3DXANIMATIONSET = ID3DXAnimationSet*;

class ID3DXKeyframedAnimationSet : public ID3DXAnimationSet {
public:
    const char* GetName() override { return m_name.c_str(); }
    double GetPeriod() override;
    double GetPeriodicPosition(double position) override;
    UINT GetNumAnimations() override { return UINT(m_animations.size()); }
    HRESULT GetAnimationNameByIndex(UINT index, const char** name) override;
    HRESULT GetAnimationIndexByName(const char* name, UINT* index) override;
    HRESULT GetSRT(double periodicPosition, UINT animation, D3DXVECTOR3* scale, D3DXQUATERNION* rotation,
                   D3DXVECTOR3* translation) override;

    D3DXPLAYBACK_TYPE GetPlaybackType() const { return m_playback; }
    double GetSourceTicksPerSecond() const { return m_ticksPerSecond; }
    // Keys in time order (they are sorted when registered). Fails past the
    // set's room for animations, for a name already registered or without keys.
    HRESULT RegisterAnimationSRTKeys(const char* name, UINT numScaleKeys, UINT numRotationKeys,
                                     UINT numTranslationKeys, const D3DXKEY_VECTOR3* scaleKeys,
                                     const D3DXKEY_QUATERNION* rotationKeys,
                                     const D3DXKEY_VECTOR3* translationKeys, DWORD* index);

private:
    friend HRESULT D3DXCreateKeyframedAnimationSet(const char* name, double ticksPerSecond,
                                                   D3DXPLAYBACK_TYPE playback, UINT numAnimations,
                                                   UINT numCallbackKeys, const D3DXKEY_CALLBACK* callbackKeys,
                                                   ID3DXKeyframedAnimationSet** set);
    ID3DXKeyframedAnimationSet() = default;
    ~ID3DXKeyframedAnimationSet() override = default;

    struct Animation {
        std::string name;
        std::vector<D3DXKEY_VECTOR3> scale;
        std::vector<D3DXKEY_QUATERNION> rotation;
        std::vector<D3DXKEY_VECTOR3> translation;
    };
    std::string m_name;
    double m_ticksPerSecond = 1;
    D3DXPLAYBACK_TYPE m_playback = D3DXPLAY_LOOP;
    UINT m_capacity = 0;
    std::vector<Animation> m_animations;
};
using LPD3DXKEYFRAMEDANIMATIONSET = ID3DXKeyframedAnimationSet*;

// A ticks per second of 0 or less fails.
HRESULT D3DXCreateKeyframedAnimationSet(const char* name, double ticksPerSecond, D3DXPLAYBACK_TYPE playback,
                                        UINT numAnimations, UINT numCallbackKeys,
                                        const D3DXKEY_CALLBACK* callbackKeys, ID3DXKeyframedAnimationSet** set);

class ID3DXAnimationController : public IUnknown {
public:
    UINT GetMaxNumAnimationOutputs() const { return m_maxOutputs; }
    UINT GetMaxNumAnimationSets() const { return m_maxSets; }
    UINT GetMaxNumTracks() const { return UINT(m_tracks.size()); }
    UINT GetMaxNumEvents() const { return m_maxEvents; }

    // An output by name: a matrix, or the three parts (any may be null).
    HRESULT RegisterAnimationOutput(const char* name, D3DXMATRIX* matrix, D3DXVECTOR3* scale,
                                    D3DXQUATERNION* rotation, D3DXVECTOR3* translation);
    // The controller takes a reference on the set.
    HRESULT RegisterAnimationSet(ID3DXAnimationSet* set);
    HRESULT UnregisterAnimationSet(ID3DXAnimationSet* set);
    UINT GetNumAnimationSets() const { return UINT(m_sets.size()); }
    // With a reference for the caller.
    HRESULT GetAnimationSet(UINT index, ID3DXAnimationSet** set);
    HRESULT GetAnimationSetByName(const char* name, ID3DXAnimationSet** set);

    // A null set empties the track. The set must be registered.
    HRESULT SetTrackAnimationSet(UINT track, ID3DXAnimationSet* set);
    // Fails for an empty track; else the set with a reference for the caller.
    HRESULT GetTrackAnimationSet(UINT track, ID3DXAnimationSet** set);
    HRESULT SetTrackDesc(UINT track, const D3DXTRACK_DESC* desc);
    HRESULT GetTrackDesc(UINT track, D3DXTRACK_DESC* desc);
    HRESULT SetTrackPriority(UINT track, D3DXPRIORITY_TYPE priority);
    HRESULT SetTrackSpeed(UINT track, FLOAT speed);
    HRESULT SetTrackWeight(UINT track, FLOAT weight);
    HRESULT SetTrackPosition(UINT track, double position);
    HRESULT SetTrackEnable(UINT track, BOOL enable);

    double GetTime() const { return m_time; }
    HRESULT ResetTime();
    // Advances the time and the tracks and writes the outputs; 0 s writes
    // the current state. The handler is not called (no callback keys are kept).
    HRESULT AdvanceTime(double timeDelta, ID3DXAnimationCallbackHandler* handler);

    // A new controller of the given room with the same outputs, sets (shared,
    // one more reference each), tracks and time. Fails when the room is
    // smaller than what is registered.
    HRESULT CloneAnimationController(UINT maxOutputs, UINT maxSets, UINT maxTracks, UINT maxEvents,
                                     ID3DXAnimationController** clone);

private:
    friend HRESULT D3DXCreateAnimationController(UINT maxOutputs, UINT maxSets, UINT maxTracks, UINT maxEvents,
                                                 ID3DXAnimationController** controller);
    ID3DXAnimationController() = default;
    ~ID3DXAnimationController() override;
    void writeOutputs();
    template <class Change>
    HRESULT changeTrack(UINT track, Change change);

    struct Output {
        std::string name;
        D3DXMATRIX* matrix = nullptr;
        D3DXVECTOR3* scale = nullptr;
        D3DXQUATERNION* rotation = nullptr;
        D3DXVECTOR3* translation = nullptr;
    };
    struct Track {
        ID3DXAnimationSet* set = nullptr; // one reference through the set list
        D3DXTRACK_DESC desc;
    };
    UINT m_maxOutputs = 0;
    UINT m_maxSets = 0;
    UINT m_maxEvents = 0;
    double m_time = 0;
    std::vector<Output> m_outputs;
    std::vector<ID3DXAnimationSet*> m_sets;
    std::vector<Track> m_tracks;
};
using LPD3DXANIMATIONCONTROLLER = ID3DXAnimationController*;

// Track 0 starts enabled, the others disabled; weight and speed 1.
HRESULT D3DXCreateAnimationController(UINT maxOutputs, UINT maxSets, UINT maxTracks, UINT maxEvents,
                                      ID3DXAnimationController** controller);

struct D3DXFRAME;
// Registers the transformation matrix of every named frame under the root
// (siblings and children) as an output of the controller.
HRESULT D3DXFrameRegisterNamedMatrices(D3DXFRAME* root, ID3DXAnimationController* controller);

// ---------------------------------------------------------------------------
// Skin information

class ID3DXSkinInfo : public IUnknown {
public:
    DWORD GetNumBones() const { return DWORD(m_bones.size()); }
    DWORD GetNumVertices() const { return m_numVertices; }
    DWORD GetFVF() const { return m_fvf; }
    HRESULT SetBoneName(DWORD bone, const char* name);
    const char* GetBoneName(DWORD bone);
    HRESULT SetBoneOffsetMatrix(DWORD bone, const D3DXMATRIX* offset);
    // Null past the last bone.
    D3DXMATRIX* GetBoneOffsetMatrix(DWORD bone);
    // Replaces the bone's influences: vertex indices and their weights.
    HRESULT SetBoneInfluence(DWORD bone, DWORD numInfluences, const DWORD* vertices, const FLOAT* weights);
    DWORD GetNumBoneInfluences(DWORD bone);
    HRESULT GetBoneInfluence(DWORD bone, DWORD* vertices, FLOAT* weights);

    // Skins the vertices of the source into the destination (both in the
    // skin's vertex format): every vertex is copied, then each vertex that a
    // bone influences gets its position as the weighted sum of the position
    // moved by the bones' matrices, and its normal likewise by the normal
    // matrices (the bone matrices when there are none; not normalised).
    HRESULT UpdateSkinnedMesh(const D3DXMATRIX* boneTransforms, const D3DXMATRIX* boneInvTransposeTransforms,
                              const void* verticesSource, void* verticesDestination);

private:
    friend HRESULT D3DXCreateSkinInfoFVF(DWORD numVertices, DWORD fvf, DWORD numBones, ID3DXSkinInfo** skinInfo);
    ID3DXSkinInfo() = default;
    ~ID3DXSkinInfo() override = default;

    struct Bone {
        std::string name;
        D3DXMATRIX offset;
        std::vector<DWORD> vertices;
        std::vector<FLOAT> weights;
    };
    DWORD m_numVertices = 0;
    DWORD m_fvf = 0;
    DWORD m_stride = 0;
    int m_normalOffset = -1;
    std::vector<Bone> m_bones;
};
using LPD3DXSKININFO = ID3DXSkinInfo*;

// The vertex format must carry float3 positions.
HRESULT D3DXCreateSkinInfoFVF(DWORD numVertices, DWORD fvf, DWORD numBones, ID3DXSkinInfo** skinInfo);
