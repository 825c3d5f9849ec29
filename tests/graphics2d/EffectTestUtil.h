#pragma once
// Helpers of the effect tests: effect sources written at test time below the
// working folder (loaders open relative data names), a private user data
// folder for the compiled-effect cache, entries from text, and a draw.

#include "TextureTestUtil.h"

#include "core/files/AppInfo.h"
#include "core/Logger.h"
#include "graphics2d/EffectManager.h"
#include "platform/win32/FileSystem.h"
#include "tests/support/ScratchFolder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fxtest {

class Scratch : public testsupport::ScratchFolder {
public:
    Scratch() : ScratchFolder("fxscratch") {}
    void write(const std::string& relative, const std::string& bytes) const {
        ASSERT_TRUE(ScratchFolder::write(relative, bytes)) << relative;
    }
    // The data name ("fxscratch_1\sub\a.fx").
    std::wstring name(const std::wstring& relative) const { return ScratchFolder::name(relative); }
    // A FILE child naming it.
    std::wstring file(const std::wstring& relative) const {
        return L"<FILE GOBORDER=\"DEFAULT\" FILENAME=\"" + name(relative) + L"\"/>";
    }
    std::string host() const { return ScratchFolder::host(); }
};

inline Ostrel::XMLNode entry(const std::wstring& text) {
    Ostrel::XMLNode node;
    EXPECT_TRUE(node.load(text, 1)) << "bad test data";
    return node;
}

inline bool exists(const std::wstring& path) {
    std::string host;
    return win32::resolvePath(path, host) && std::filesystem::is_regular_file(host);
}

inline void writeHost(const std::wstring& path, const std::string& bytes) {
    std::string host;
    ASSERT_TRUE(win32::resolvePath(path, host, true));
    FILE* f = std::fopen(host.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

struct Counter : public sigslot::has_slots {
    void onEffect(Ostrel::Effect*) { ++count; }
    int count = 0;
};

// Runs the effect's current technique over an 8 x 8 quad at the top left and
// gives the colour in its middle.
inline D3DCOLOR drawAndRead(ID3DXEffect* fx) {
    if (!fx) {
        ADD_FAILURE() << "no effect";
        return 0;
    }
    IDirect3DDevice9* dev = Ostrel::D3DInterface::getInstance()->getDevice();
    struct V {
        float x, y, z, rhw;
    };
    const V quad[4] = {{-0.5f, -0.5f, 0, 1}, {7.5f, -0.5f, 0, 1}, {-0.5f, 7.5f, 0, 1}, {7.5f, 7.5f, 0, 1}};
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
    dev->SetFVF(D3DFVF_XYZRHW);
    UINT passes = 0;
    fx->Begin(&passes, 0);
    for (UINT p = 0; p < passes; ++p) {
        fx->BeginPass(p);
        dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V));
        fx->EndPass();
    }
    fx->End();
    IDirect3DSurface9* bb = nullptr;
    dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb);
    std::vector<D3DCOLOR> px;
    UINT w = 0, h = 0;
    EXPECT_TRUE(dev->readPixels(bb, px, w, h));
    bb->Release();
    return px.at(4 * w + 4);
}

// The device, a scratch folder for sources, and a user data folder of our own
// so the cache files of parallel test processes never meet.
class EffectFixture : public ::testing::Test {
protected:
    void SetUp() override {
        textest::startDevice();
        const std::string home = std::filesystem::absolute(m_scratch.host() + "/home").string();
        std::filesystem::create_directories(home);
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        Ostrel::AppInfo* info = Ostrel::AppInfo::getInstance();
        m_savedMode = info->getUserDirectoryMode();
        info->setUserDirectoryMode(Ostrel::AppInfo::APPLICATION_DATA);
        info->createUserDirectory();
        Ostrel::useCompiledEffectCache = false;
        Ostrel::writeCompiledEffectCache = true;
    }
    void TearDown() override {
        Ostrel::AppInfo::getInstance()->setUserDirectoryMode(m_savedMode);
        Ostrel::useCompiledEffectCache = true;
        Ostrel::writeCompiledEffectCache = true;
    }

    Scratch m_scratch;
    int32_t m_savedMode = 0;
};

} // namespace fxtest
