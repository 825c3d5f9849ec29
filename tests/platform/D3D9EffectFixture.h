/*
 * Drives a headless Direct3D 9 device through gtest so that a test can compile an effect, draw
 * with it and compare pixels. SetUp stops the test when the device could not be made. The usual
 * path is makeEffect, clear, withEffect around the draws, then frame for the result. The helpers
 * share m_dev, a pointer taken from m_headless when the fixture is constructed.
 */
#pragma once
// A headless device of 64 x 48 pixels for drawing tests with effects: an
// effect from source text, its passes run around a draw, the frame read back.

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/Effect.h"

#include "tests/support/Device.h"
#include "tests/support/Image.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace d3d9test {

using testsupport::Image;

constexpr UINT kFeatureWidth = 64;
constexpr UINT kFeatureHeight = 48;
constexpr D3DCOLOR kFeatureBackground = 0xFF000000;
constexpr D3DCOLOR kFeatureInk = 0xFFFF0000;

class D3D9FeatureDraw : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_headless.ok()); }

    // Passing errorsOut means failure is allowed: the text goes there and no expectation fires.
    // Without it, a result other than D3D_OK fails the test with the error text. The caller owns
    // the returned reference.
    ID3DXEffect* makeEffect(const std::string& source, std::string* errorsOut = nullptr) {
        ID3DXEffect* e = nullptr;
        ID3DXBuffer* errors = nullptr;
        const HRESULT hr = D3DXCreateEffect(m_dev, source.data(), UINT(source.size()), nullptr, nullptr, 0,
                                            nullptr, &e, &errors);
        std::string text;
        if (errors) {
            text = static_cast<const char*>(errors->GetBufferPointer());
            errors->Release();
        }
        if (errorsOut) {
            *errorsOut = text;
        } else {
            EXPECT_EQ(hr, D3D_OK) << text;
        }
        return FAILED(hr) ? nullptr : e;
    }

    // Runs every pass of a technique around the draws.
    void withEffect(ID3DXEffect* e, const char* technique, const std::function<void()>& draw) {
        // A failed ASSERT returns from this helper alone; the calling test carries on.
        ASSERT_EQ(e->SetTechnique(technique), D3D_OK) << technique;
        UINT passes = 0;
        ASSERT_EQ(e->Begin(&passes, 0), D3D_OK);
        for (UINT p = 0; p < passes; ++p) {
            ASSERT_EQ(e->BeginPass(p), D3D_OK);
            draw();
            ASSERT_EQ(e->EndPass(), D3D_OK);
        }
        ASSERT_EQ(e->End(), D3D_OK);
    }

    void clear(D3DCOLOR c = kFeatureBackground) {
        ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, c, 1.f, 0), D3D_OK);
    }

    Image frame() const { return m_headless.readBackBuffer(); }

    static Image blank(D3DCOLOR c = kFeatureBackground) {
        Image i;
        i.width = kFeatureWidth;
        i.height = kFeatureHeight;
        i.px.assign(size_t(kFeatureWidth) * kFeatureHeight, c);
        return i;
    }

    testsupport::HeadlessDevice m_headless{kFeatureWidth, kFeatureHeight};
    // Must stay declared after m_headless, because members are initialised in declaration order.
    IDirect3DDevice9* m_dev = m_headless.device();
};

} // namespace d3d9test
