/*
 * Plays keyframe animation over a frame hierarchy and deforms skinned vertices on the CPU.
 * Animation sets hold time-sorted scale, rotation and translation keys; the controller advances
 * its tracks, samples each active track's set by output name, blends the results by weight and
 * writes them through pointers registered beforehand. Register sets before putting them on tracks,
 * and register outputs before advancing, because names tie the two together at every update. The
 * controller holds references on its sets, while tracks only borrow them. Skinning is separate:
 * the caller hands finished bone matrices to the skin info, which applies stored per-bone vertex
 * weights.
 */
#include "platform/d3dx9/D3DXAnimation.h"

#include "platform/d3dx9/D3DXMesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Ordering by time is what lets bracket() search by halves and GetPeriod() read only the last key.
// The stable sort keeps keys with equal times in the order supplied, so a pair at one time acts as
// a jump: the first ends the span before it and the last starts the span after it.
template <class Key>
void sortKeys(std::vector<Key>& keys) {
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.Time < b.Time; });
}

// The two keys around a time and the fraction between them.
template <class Key>
bool bracket(const std::vector<Key>& keys, double ticks, size_t& first, size_t& second, float& fraction) {
    // False means the channel has no keys, and the caller supplies its own default.
    if (keys.empty())
        return false;
    // Times before the first key, and tracks with a single key, hold that key's value instead of
    // extrapolating.
    if (ticks <= keys.front().Time || keys.size() == 1) {
        first = second = 0;
        fraction = 0;
        return true;
    }
    if (ticks >= keys.back().Time) {
        first = second = keys.size() - 1;
        fraction = 0;
        return true;
    }
    // Here ticks lies strictly between the first and last times, so the search for the first later
    // key can return neither begin() nor end(), and second - 1 is valid. With keys at 0, 10 and 30
    // and ticks 15, second is 2, first is 1 and the fraction is 5 / 20 = 0.25.
    auto it = std::upper_bound(keys.begin(), keys.end(), ticks,
                               [](double t, const Key& k) { return t < double(k.Time); });
    second = size_t(it - keys.begin());
    first = second - 1;
    double span = double(keys[second].Time) - double(keys[first].Time);
    fraction = span > 0 ? float((ticks - double(keys[first].Time)) / span) : 0.0f;
    return true;
}

D3DXVECTOR3 sampleVector(const std::vector<D3DXKEY_VECTOR3>& keys, double ticks, const D3DXVECTOR3& fallback) {
    size_t a = 0, b = 0;
    float f = 0;
    if (!bracket(keys, ticks, a, b, f))
        return fallback;
    D3DXVECTOR3 out;
    D3DXVec3Lerp(&out, &keys[a].Value, &keys[b].Value, f);
    return out;
}

D3DXQUATERNION sampleRotation(const std::vector<D3DXKEY_QUATERNION>& keys, double ticks) {
    size_t a = 0, b = 0;
    float f = 0;
    if (!bracket(keys, ticks, a, b, f))
        return D3DXQUATERNION(0, 0, 0, 1);
    // Outside the key range both indices match, so the stored quaternion is returned as it is,
    // with no interpolation.
    if (a == b)
        return keys[a].Value;
    D3DXQUATERNION out;
    D3DXQuaternionSlerp(&out, &keys[a].Value, &keys[b].Value, f);
    return out;
}

} // namespace

// ---------------------------------------------------------------------------
// Keyframed animation sets

HRESULT D3DXCreateKeyframedAnimationSet(const char* name, double ticksPerSecond, D3DXPLAYBACK_TYPE playback,
                                        UINT numAnimations, UINT /*numCallbackKeys*/,
                                        const D3DXKEY_CALLBACK* /*callbackKeys*/, ID3DXKeyframedAnimationSet** set) {
    // Written as a negated comparison so that NaN is refused along with zero and negative rates.
    // GetPeriod() divides by this value.
    if (!set || !(ticksPerSecond > 0))
        return D3DERR_INVALIDCALL;
    auto* s = new ID3DXKeyframedAnimationSet();
    s->m_name = name ? name : "";
    s->m_ticksPerSecond = ticksPerSecond;
    s->m_playback = playback;
    // This is a limit, not a size: the set starts empty and RegisterAnimationSRTKeys() fills it up
    // to this many animations.
    s->m_capacity = numAnimations;
    *set = s;
    return D3D_OK;
}

// Length in seconds, set by the latest key in any channel of any animation. Time is counted from
// zero, not from the first key: a last key at tick 60 with 30 ticks per second gives 2, even if
// the first key is at tick 30.
double ID3DXKeyframedAnimationSet::GetPeriod() {
    double last = 0;
    for (const Animation& a : m_animations) {
        if (!a.scale.empty())
            last = std::max(last, double(a.scale.back().Time));
        if (!a.rotation.empty())
            last = std::max(last, double(a.rotation.back().Time));
        if (!a.translation.empty())
            last = std::max(last, double(a.translation.back().Time));
    }
    return last / m_ticksPerSecond;
}

// Maps an unbounded track position in seconds into 0..period, the range GetSRT() is meant to be
// given.
double ID3DXKeyframedAnimationSet::GetPeriodicPosition(double position) {
    double period = GetPeriod();
    // An empty set, or one whose keys all sit at time zero, has no length to wrap by; fmod with a
    // zero divisor would give NaN.
    if (!(period > 0))
        return 0;
    switch (m_playback) {
    case D3DXPLAY_ONCE:
        return std::clamp(position, 0.0, period);
    case D3DXPLAY_PINGPONG: {
        // A full cycle is forward then back, so it lasts two periods. With a period of 2, position
        // 3.5 is on the way back and gives 4 - 3.5 = 0.5.
        double p = std::fmod(position, 2 * period);
        if (p < 0)
            p += 2 * period;
        return p > period ? 2 * period - p : p;
    }
    case D3DXPLAY_LOOP:
    default: {
        double p = std::fmod(position, period);
        // fmod keeps the sign of its first argument, so negative positions are shifted up one
        // period: -0.5 with a period of 2 becomes 1.5. A position exactly at the period wraps to
        // 0.
        return p < 0 ? p + period : p;
    }
    }
}

HRESULT ID3DXKeyframedAnimationSet::GetAnimationNameByIndex(UINT index, const char** name) {
    if (!name || index >= m_animations.size())
        return D3DERR_INVALIDCALL;
    *name = m_animations[index].name.c_str();
    return D3D_OK;
}

// Linear search by exact, case-sensitive name. The controller calls this for every output on every
// contributing track, and reads a failure as "this set does not animate that output".
HRESULT ID3DXKeyframedAnimationSet::GetAnimationIndexByName(const char* name, UINT* index) {
    if (!name || !index)
        return D3DERR_INVALIDCALL;
    for (size_t i = 0; i < m_animations.size(); ++i) {
        if (m_animations[i].name == name) {
            *index = UINT(i);
            return D3D_OK;
        }
    }
    return D3DERR_NOTFOUND;
}

// Samples one animation at a position in seconds, converting to ticks first. The position is not
// wrapped here, so callers pass it through GetPeriodicPosition(); past the ends the end keys are
// held. Each output pointer may be null, and a channel without keys yields its neutral value:
// scale 1, identity rotation or zero translation.
HRESULT ID3DXKeyframedAnimationSet::GetSRT(double periodicPosition, UINT animation, D3DXVECTOR3* scale,
                                           D3DXQUATERNION* rotation, D3DXVECTOR3* translation) {
    if (animation >= m_animations.size())
        return D3DERR_INVALIDCALL;
    const Animation& a = m_animations[animation];
    double ticks = periodicPosition * m_ticksPerSecond;
    if (scale)
        *scale = sampleVector(a.scale, ticks, D3DXVECTOR3(1, 1, 1));
    if (rotation)
        *rotation = sampleRotation(a.rotation, ticks);
    if (translation)
        *translation = sampleVector(a.translation, ticks, D3DXVECTOR3(0, 0, 0));
    return D3D_OK;
}

HRESULT ID3DXKeyframedAnimationSet::RegisterAnimationSRTKeys(const char* name, UINT numScaleKeys,
                                                             UINT numRotationKeys, UINT numTranslationKeys,
                                                             const D3DXKEY_VECTOR3* scaleKeys,
                                                             const D3DXKEY_QUATERNION* rotationKeys,
                                                             const D3DXKEY_VECTOR3* translationKeys, DWORD* index) {
    // A channel may be absent, with count zero and a null pointer, but at least one must have
    // keys.
    if (!name || m_animations.size() >= m_capacity || (numScaleKeys && !scaleKeys) ||
        (numRotationKeys && !rotationKeys) || (numTranslationKeys && !translationKeys) ||
        numScaleKeys + numRotationKeys + numTranslationKeys == 0)
        return D3DERR_INVALIDCALL;
    UINT existing = 0;
    // Names must be unique within a set, since lookup by name returns only the first match.
    if (GetAnimationIndexByName(name, &existing) == D3D_OK)
        return D3DERR_INVALIDCALL;
    Animation a;
    a.name = name;
    a.scale.assign(scaleKeys, scaleKeys + numScaleKeys);
    a.rotation.assign(rotationKeys, rotationKeys + numRotationKeys);
    a.translation.assign(translationKeys, translationKeys + numTranslationKeys);
    sortKeys(a.scale);
    sortKeys(a.rotation);
    sortKeys(a.translation);
    m_animations.push_back(std::move(a));
    if (index)
        *index = DWORD(m_animations.size() - 1);
    return D3D_OK;
}

// ---------------------------------------------------------------------------
// Animation controller

HRESULT D3DXCreateAnimationController(UINT maxOutputs, UINT maxSets, UINT maxTracks, UINT maxEvents,
                                      ID3DXAnimationController** controller) {
    // At least one track is required because track 0 is enabled below.
    if (!controller || maxTracks == 0)
        return D3DERR_INVALIDCALL;
    auto* c = new ID3DXAnimationController();
    c->m_maxOutputs = maxOutputs;
    c->m_maxSets = maxSets;
    c->m_maxEvents = maxEvents;
    c->m_tracks.resize(maxTracks);
    c->m_tracks[0].desc.Enable = TRUE;
    *controller = c;
    return D3D_OK;
}

// Gives back the references taken by RegisterAnimationSet() or, for a clone, by
// CloneAnimationController(). Tracks own none, so they need no cleanup.
ID3DXAnimationController::~ID3DXAnimationController() {
    for (ID3DXAnimationSet* s : m_sets)
        s->Release();
}

// Keeps the raw pointers, not copies of their targets. The targets must stay alive and in place as
// long as this controller, or a clone of it, can advance. Null pointers are allowed and are
// skipped when writing.
HRESULT ID3DXAnimationController::RegisterAnimationOutput(const char* name, D3DXMATRIX* matrix, D3DXVECTOR3* scale,
                                                          D3DXQUATERNION* rotation, D3DXVECTOR3* translation) {
    if (!name || m_outputs.size() >= m_maxOutputs)
        return D3DERR_INVALIDCALL;
    for (const Output& o : m_outputs)
        if (o.name == name)
            return D3DERR_INVALIDCALL;
    m_outputs.push_back(Output{name, matrix, scale, rotation, translation});
    return D3D_OK;
}

HRESULT ID3DXAnimationController::RegisterAnimationSet(ID3DXAnimationSet* set) {
    // Refusing a set that is already present keeps one reference per entry, which the destructor
    // and UnregisterAnimationSet() rely on.
    if (!set || m_sets.size() >= m_maxSets || std::find(m_sets.begin(), m_sets.end(), set) != m_sets.end())
        return D3DERR_INVALIDCALL;
    set->AddRef();
    m_sets.push_back(set);
    return D3D_OK;
}

HRESULT ID3DXAnimationController::UnregisterAnimationSet(ID3DXAnimationSet* set) {
    auto it = std::find(m_sets.begin(), m_sets.end(), set);
    if (!set || it == m_sets.end())
        return D3DERR_INVALIDCALL;
    // Tracks must drop their borrowed pointer before the reference is released, since Release()
    // may destroy the set.
    for (Track& t : m_tracks)
        if (t.set == set)
            t.set = nullptr;
    m_sets.erase(it);
    set->Release();
    return D3D_OK;
}

// The returned set carries an extra reference that the caller has to release. The two lookups
// below that return sets do the same.
HRESULT ID3DXAnimationController::GetAnimationSet(UINT index, ID3DXAnimationSet** set) {
    if (!set || index >= m_sets.size())
        return D3DERR_INVALIDCALL;
    *set = m_sets[index];
    (*set)->AddRef();
    return D3D_OK;
}

HRESULT ID3DXAnimationController::GetAnimationSetByName(const char* name, ID3DXAnimationSet** set) {
    if (!name || !set)
        return D3DERR_INVALIDCALL;
    // Set names are not checked for uniqueness at registration, so the earliest registered match
    // wins.
    for (ID3DXAnimationSet* s : m_sets) {
        if (std::strcmp(s->GetName(), name) == 0) {
            *set = s;
            s->AddRef();
            return D3D_OK;
        }
    }
    return D3DERR_NOTFOUND;
}

// Accepts only registered sets, because the registration's reference is what keeps the track's
// pointer valid. Null empties the track. The track's position, speed and weight carry over to the
// new set.
HRESULT ID3DXAnimationController::SetTrackAnimationSet(UINT track, ID3DXAnimationSet* set) {
    if (track >= m_tracks.size() || (set && std::find(m_sets.begin(), m_sets.end(), set) == m_sets.end()))
        return D3DERR_INVALIDCALL;
    m_tracks[track].set = set;
    return D3D_OK;
}

HRESULT ID3DXAnimationController::GetTrackAnimationSet(UINT track, ID3DXAnimationSet** set) {
    // An empty track is reported as an invalid call, and the output pointer is left untouched.
    if (!set || track >= m_tracks.size() || !m_tracks[track].set)
        return D3DERR_INVALIDCALL;
    *set = m_tracks[track].set;
    (*set)->AddRef();
    return D3D_OK;
}

HRESULT ID3DXAnimationController::SetTrackDesc(UINT track, const D3DXTRACK_DESC* desc) {
    if (!desc || track >= m_tracks.size())
        return D3DERR_INVALIDCALL;
    m_tracks[track].desc = *desc;
    return D3D_OK;
}

HRESULT ID3DXAnimationController::GetTrackDesc(UINT track, D3DXTRACK_DESC* desc) {
    if (!desc || track >= m_tracks.size())
        return D3DERR_INVALIDCALL;
    *desc = m_tracks[track].desc;
    return D3D_OK;
}

// Shared range check for the single-field setters below. The change runs before this returns, so
// their lambdas can capture parameters by reference.
template <class Change>
HRESULT ID3DXAnimationController::changeTrack(UINT track, Change change) {
    if (track >= m_tracks.size())
        return D3DERR_INVALIDCALL;
    change(m_tracks[track].desc);
    return D3D_OK;
}

HRESULT ID3DXAnimationController::SetTrackPriority(UINT track, D3DXPRIORITY_TYPE priority) {
    return changeTrack(track, [&](D3DXTRACK_DESC& d) { d.Priority = priority; });
}

HRESULT ID3DXAnimationController::SetTrackSpeed(UINT track, FLOAT speed) {
    return changeTrack(track, [&](D3DXTRACK_DESC& d) { d.Speed = speed; });
}

HRESULT ID3DXAnimationController::SetTrackWeight(UINT track, FLOAT weight) {
    return changeTrack(track, [&](D3DXTRACK_DESC& d) { d.Weight = weight; });
}

HRESULT ID3DXAnimationController::SetTrackPosition(UINT track, double position) {
    return changeTrack(track, [&](D3DXTRACK_DESC& d) { d.Position = position; });
}

HRESULT ID3DXAnimationController::SetTrackEnable(UINT track, BOOL enable) {
    return changeTrack(track, [&](D3DXTRACK_DESC& d) { d.Enable = enable; });
}

// Clears only the controller's own clock. Tracks keep their positions, and sampling reads those
// rather than m_time.
HRESULT ID3DXAnimationController::ResetTime() {
    m_time = 0;
    return D3D_OK;
}

// Moves enabled tracks that have a set, then refreshes the outputs. A delta of 0.1 at speed 2
// moves a track by 0.2 seconds. Positions are stored unwrapped and folded into the period only
// when sampled. A delta of zero rewrites the outputs without moving anything, which is useful
// after changing a weight or position.
HRESULT ID3DXAnimationController::AdvanceTime(double timeDelta, ID3DXAnimationCallbackHandler* /*handler*/) {
    m_time += timeDelta;
    for (Track& t : m_tracks)
        if (t.set && t.desc.Enable)
            t.desc.Position += timeDelta * double(t.desc.Speed);
    writeOutputs();
    return D3D_OK;
}

void ID3DXAnimationController::writeOutputs() {
    for (Output& o : m_outputs) {
        D3DXVECTOR3 scale(0, 0, 0), translation(0, 0, 0);
        D3DXQUATERNION rotation(0, 0, 0, 1);
        float total = 0;
        for (Track& t : m_tracks) {
            // The weight test also rejects NaN and guarantees that total becomes positive after
            // the first contributor, so total == 0 below reliably means that nothing has been
            // blended yet.
            if (!t.set || !t.desc.Enable || !(t.desc.Weight > 0))
                continue;
            UINT index = 0;
            if (t.set->GetAnimationIndexByName(o.name.c_str(), &index) != D3D_OK)
                continue;
            D3DXVECTOR3 s, tr;
            D3DXQUATERNION r;
            t.set->GetSRT(t.set->GetPeriodicPosition(t.desc.Position), index, &s, &r, &tr);
            float w = t.desc.Weight;
            // The first contributor is taken whole. With weights 1, 1 and 2, the second track then
            // gets a share of 1/2 and the third 2/4, leaving vector parts of 0.25, 0.25 and 0.5.
            // Rotations are slerped pairwise, so with three or more tracks their result can depend
            // on track order.
            if (total == 0) {
                scale = s;
                translation = tr;
                rotation = r;
            } else {
                // Running weighted mean: the new track takes its share of the sum so far.
                float share = w / (total + w);
                D3DXVec3Lerp(&scale, &scale, &s, share);
                D3DXVec3Lerp(&translation, &translation, &tr, share);
                D3DXQuaternionSlerp(&rotation, &rotation, &r, share);
            }
            total += w;
        }
        // An output that no track drives keeps its previous value instead of being reset to
        // identity.
        if (total == 0)
            continue;
        if (o.scale)
            *o.scale = scale;
        if (o.rotation)
            *o.rotation = rotation;
        if (o.translation)
            *o.translation = translation;
        // Null centres and scaling rotation mean plain scaling about the origin, then rotation,
        // then translation.
        if (o.matrix)
            D3DXMatrixTransformation(o.matrix, nullptr, nullptr, &scale, nullptr, &rotation, &translation);
    }
}

// Makes an independent controller with the same clock, outputs, sets and track states. The sets
// themselves are shared, and the copied outputs point at the same targets, so advancing either
// controller writes to the same matrices.
HRESULT ID3DXAnimationController::CloneAnimationController(UINT maxOutputs, UINT maxSets, UINT maxTracks,
                                                           UINT maxEvents, ID3DXAnimationController** clone) {
    // Outputs and sets must all fit, but fewer tracks are accepted; those beyond the new limit are
    // dropped.
    if (!clone || maxOutputs < m_outputs.size() || maxSets < m_sets.size() || maxTracks == 0)
        return D3DERR_INVALIDCALL;
    auto* c = new ID3DXAnimationController();
    c->m_maxOutputs = maxOutputs;
    c->m_maxSets = maxSets;
    c->m_maxEvents = maxEvents;
    c->m_time = m_time;
    c->m_outputs = m_outputs;
    c->m_sets = m_sets;
    // The clone's destructor releases each set once, so every copied pointer needs its own
    // reference.
    for (ID3DXAnimationSet* s : c->m_sets)
        s->AddRef();
    c->m_tracks.resize(maxTracks);
    for (size_t i = 0; i < maxTracks && i < m_tracks.size(); ++i)
        c->m_tracks[i] = m_tracks[i];
    *clone = c;
    return D3D_OK;
}

namespace {

// Walks siblings in the loop and children by recursion, so stack depth follows the depth of the
// hierarchy, not its width. Unnamed frames are skipped, but their children are still visited.
HRESULT registerFrames(D3DXFRAME* frame, ID3DXAnimationController* controller) {
    for (; frame; frame = frame->pFrameSibling) {
        if (frame->Name && *frame->Name) {
            HRESULT hr = controller->RegisterAnimationOutput(frame->Name, &frame->TransformationMatrix, nullptr,
                                                             nullptr, nullptr);
            // A repeated frame name or a full output table stops the walk. Frames registered up to
            // then stay registered.
            if (FAILED(hr))
                return hr;
        }
        if (frame->pFrameFirstChild) {
            HRESULT hr = registerFrames(frame->pFrameFirstChild, controller);
            if (FAILED(hr))
                return hr;
        }
    }
    return D3D_OK;
}

} // namespace

// Binds each named frame's transformation matrix as an output, so AdvanceTime() writes straight
// into the hierarchy. The controller needs room for as many outputs as there are named frames, and
// the frames must outlive its updates.
HRESULT D3DXFrameRegisterNamedMatrices(D3DXFRAME* root, ID3DXAnimationController* controller) {
    if (!root || !controller)
        return D3DERR_INVALIDCALL;
    return registerFrames(root, controller);
}

// ---------------------------------------------------------------------------
// Skin information

HRESULT D3DXCreateSkinInfoFVF(DWORD numVertices, DWORD fvf, DWORD numBones, ID3DXSkinInfo** skinInfo) {
    // Only untransformed positions without blend weights are accepted. This fixes the position at
    // byte 0 and, when there is a normal, places it right after the three floats at byte 12.
    if (!skinInfo || (fvf & D3DFVF_POSITION_MASK) != D3DFVF_XYZ)
        return D3DERR_INVALIDCALL;
    auto* s = new ID3DXSkinInfo();
    s->m_numVertices = numVertices;
    s->m_fvf = fvf;
    s->m_stride = D3DXGetFVFVertexSize(fvf);
    // -1 marks a format without normals, and UpdateSkinnedMesh() tests for it.
    s->m_normalOffset = (fvf & D3DFVF_NORMAL) ? 12 : -1;
    s->m_bones.resize(numBones);
    for (auto& b : s->m_bones)
        D3DXMatrixIdentity(&b.offset);
    *skinInfo = s;
    return D3D_OK;
}

HRESULT ID3DXSkinInfo::SetBoneName(DWORD bone, const char* name) {
    if (bone >= m_bones.size() || !name)
        return D3DERR_INVALIDCALL;
    m_bones[bone].name = name;
    return D3D_OK;
}

// The pointer refers to the stored name, so renaming the bone or destroying the skin info
// invalidates it. A bone that was never named gives an empty string, and an index out of range
// gives null.
const char* ID3DXSkinInfo::GetBoneName(DWORD bone) {
    return bone < m_bones.size() ? m_bones[bone].name.c_str() : nullptr;
}

HRESULT ID3DXSkinInfo::SetBoneOffsetMatrix(DWORD bone, const D3DXMATRIX* offset) {
    if (bone >= m_bones.size() || !offset)
        return D3DERR_INVALIDCALL;
    m_bones[bone].offset = *offset;
    return D3D_OK;
}

// Returns the stored matrix itself, so writing through the pointer changes the bone.
D3DXMATRIX* ID3DXSkinInfo::GetBoneOffsetMatrix(DWORD bone) {
    return bone < m_bones.size() ? &m_bones[bone].offset : nullptr;
}

// Replaces the bone's whole influence list; a count of zero clears it.
HRESULT ID3DXSkinInfo::SetBoneInfluence(DWORD bone, DWORD numInfluences, const DWORD* vertices,
                                        const FLOAT* weights) {
    if (bone >= m_bones.size() || (numInfluences && (!vertices || !weights)))
        return D3DERR_INVALIDCALL;
    // Every index is checked before anything is stored, so a failed call leaves the old list
    // intact. UpdateSkinnedMesh() uses these indices without checking them again.
    for (DWORD i = 0; i < numInfluences; ++i)
        if (vertices[i] >= m_numVertices)
            return D3DERR_INVALIDCALL;
    m_bones[bone].vertices.assign(vertices, vertices + numInfluences);
    m_bones[bone].weights.assign(weights, weights + numInfluences);
    return D3D_OK;
}

DWORD ID3DXSkinInfo::GetNumBoneInfluences(DWORD bone) {
    return bone < m_bones.size() ? DWORD(m_bones[bone].vertices.size()) : 0;
}

// Both buffers must hold as many entries as GetNumBoneInfluences() reports, since no size is
// passed in.
HRESULT ID3DXSkinInfo::GetBoneInfluence(DWORD bone, DWORD* vertices, FLOAT* weights) {
    if (bone >= m_bones.size() || !vertices || !weights)
        return D3DERR_INVALIDCALL;
    std::copy(m_bones[bone].vertices.begin(), m_bones[bone].vertices.end(), vertices);
    std::copy(m_bones[bone].weights.begin(), m_bones[bone].weights.end(), weights);
    return D3D_OK;
}

// Writes each influenced vertex as the weighted sum of its position under each of its bones.
// boneTransforms is indexed by bone number and used as given: the stored offset matrices are not
// applied here, so the caller must already have multiplied them in.
HRESULT ID3DXSkinInfo::UpdateSkinnedMesh(const D3DXMATRIX* boneTransforms,
                                         const D3DXMATRIX* boneInvTransposeTransforms, const void* verticesSource,
                                         void* verticesDestination) {
    if (!boneTransforms || !verticesSource || !verticesDestination)
        return D3DERR_INVALIDCALL;
    const auto* src = static_cast<const uint8_t*>(verticesSource);
    auto* dst = static_cast<uint8_t*>(verticesDestination);
    // Copying whole vertices first carries over texture coordinates, colours and vertices that no
    // bone influences. Equal pointers mean skinning in place.
    if (src != dst)
        std::memmove(dst, src, size_t(m_stride) * m_numVertices);
    // Sums are gathered apart from the destination because, in place, a vertex shared by several
    // bones must still be read in its original form for each of them.
    std::vector<D3DXVECTOR3> positions(m_numVertices, D3DXVECTOR3(0, 0, 0));
    std::vector<D3DXVECTOR3> normals(m_normalOffset >= 0 ? m_numVertices : 0, D3DXVECTOR3(0, 0, 0));
    std::vector<bool> touched(m_numVertices, false);
    // Without separate matrices the bone transforms also turn the normals, which keeps directions
    // right for rotation and uniform scale but not for uneven scale.
    const D3DXMATRIX* normalMatrices = boneInvTransposeTransforms ? boneInvTransposeTransforms : boneTransforms;
    for (size_t b = 0; b < m_bones.size(); ++b) {
        const Bone& bone = m_bones[b];
        for (size_t i = 0; i < bone.vertices.size(); ++i) {
            DWORD v = bone.vertices[i];
            float w = bone.weights[i];
            D3DXVECTOR3 p;
            // Vertices are raw bytes at a run-time stride, so fields are copied out instead of
            // being read through a cast pointer.
            std::memcpy(&p, src + size_t(v) * m_stride, sizeof p);
            D3DXVECTOR3 moved;
            D3DXVec3TransformCoord(&moved, &p, &boneTransforms[b]);
            // Weights are used unscaled, so those of one vertex should add up to 1. If two bones
            // move it to x = 4 and x = 8 with weights 0.75 and 0.25, it ends at 3 + 2 = 5.
            positions[v] += moved * w;
            if (m_normalOffset >= 0) {
                D3DXVECTOR3 n;
                std::memcpy(&n, src + size_t(v) * m_stride + size_t(m_normalOffset), sizeof n);
                D3DXVECTOR3 turned;
                // Transforms as a direction, so the matrix's translation has no effect on the
                // normal.
                D3DXVec3TransformNormal(&turned, &n, &normalMatrices[b]);
                normals[v] += turned * w;
            }
            touched[v] = true;
        }
    }
    for (DWORD v = 0; v < m_numVertices; ++v) {
        // A flag is needed because a zero sum could also be a skinned vertex that landed on the
        // origin. Uninfluenced vertices keep the copied data.
        if (!touched[v])
            continue;
        std::memcpy(dst + size_t(v) * m_stride, &positions[v], sizeof(D3DXVECTOR3));
        if (m_normalOffset >= 0)
            std::memcpy(dst + size_t(v) * m_stride + size_t(m_normalOffset), &normals[v], sizeof(D3DXVECTOR3));
    }
    return D3D_OK;
}
