/*
 * Implements the Direct3D-style device interface with fixed-function OpenGL in an SDL window.
 * Objects build on one another: DirectDraw, window, context, back buffer, optional depth buffer,
 * device, viewport and light, and a step fails while what it needs is absent. The state setters
 * only store values; PrepareDraw checks each draw and turns the stored values into OpenGL state.
 * Drawing goes to an off-screen framebuffer, which Present copies to the window and swaps. Callers
 * count rows from the top and OpenGL from the bottom, so rectangles and pixel rows are turned over
 * at that border. Textures keep a CPU copy that is uploaded on unlock.
 */
#include "platform/Device3DGl.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/Device3DMessageBox.h"
#include "platform/DisplayLoss.h"
#include "platform/Script.h"

namespace platform {

namespace {

// Framebuffer objects are beyond OpenGL 1.1, so they are looked up at run time.
struct GlFbo {
    // These stay null until Load has run, so the framebuffer methods may be called only after
    // CreateDirect3D has succeeded.
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DPROC framebufferTexture2D = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;
    PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
    PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage = nullptr;
    PFNGLBLITFRAMEBUFFERPROC blitFramebuffer = nullptr;

    // Needs a current context, because on some platforms the driver hands out entry points only
    // then. One missing function makes the whole load fail, and CreateDirect3D then drops the
    // context, so later code never has to test single pointers.
    bool Load() {
        auto get = [](const char* name) { return SDL_GL_GetProcAddress(name); };
        genFramebuffers = reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(get("glGenFramebuffers"));
        deleteFramebuffers =
            reinterpret_cast<PFNGLDELETEFRAMEBUFFERSPROC>(get("glDeleteFramebuffers"));
        bindFramebuffer = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(get("glBindFramebuffer"));
        framebufferTexture2D =
            reinterpret_cast<PFNGLFRAMEBUFFERTEXTURE2DPROC>(get("glFramebufferTexture2D"));
        framebufferRenderbuffer =
            reinterpret_cast<PFNGLFRAMEBUFFERRENDERBUFFERPROC>(get("glFramebufferRenderbuffer"));
        checkFramebufferStatus =
            reinterpret_cast<PFNGLCHECKFRAMEBUFFERSTATUSPROC>(get("glCheckFramebufferStatus"));
        genRenderbuffers = reinterpret_cast<PFNGLGENRENDERBUFFERSPROC>(get("glGenRenderbuffers"));
        deleteRenderbuffers =
            reinterpret_cast<PFNGLDELETERENDERBUFFERSPROC>(get("glDeleteRenderbuffers"));
        bindRenderbuffer = reinterpret_cast<PFNGLBINDRENDERBUFFERPROC>(get("glBindRenderbuffer"));
        renderbufferStorage =
            reinterpret_cast<PFNGLRENDERBUFFERSTORAGEPROC>(get("glRenderbufferStorage"));
        blitFramebuffer = reinterpret_cast<PFNGLBLITFRAMEBUFFERPROC>(get("glBlitFramebuffer"));
        return genFramebuffers && deleteFramebuffers && bindFramebuffer && framebufferTexture2D &&
               framebufferRenderbuffer && checkFramebufferStatus && genRenderbuffers &&
               deleteRenderbuffers && bindRenderbuffer && renderbufferStorage && blitFramebuffer;
    }
};

// How a texture-format code goes to OpenGL.
struct GlTexFormat {
    // internal is how OpenGL stores the texture; format and type describe the texels in CPU memory
    // that glTexImage2D reads.
    GLint internal;
    GLenum format;
    GLenum type;
};

// Returns false and leaves out untouched for a code it does not know, which is how CreateTexture
// refuses a bad format.
bool GlFormatOf(int code, GlTexFormat& out) {
    switch (code) {
        case 0:  // R5G6B5
            out = {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
            return true;
        case 1:  // A1R5G5B5
            // With a _REV type the first component sits in the lowest bits. For GL_BGRA that puts
            // blue in bits 0 to 4, green in 5 to 9, red in 10 to 14 and alpha in bit 15, matching
            // the masks 0x001F, 0x03E0, 0x7C00 and 0x8000.
            out = {GL_RGBA, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
            return true;
        case 2:  // A4R4G4B4
            out = {GL_RGBA, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
            return true;
        case 3:  // A8R8G8B8
            out = {GL_RGBA, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
            return true;
        case 4:  // B5G6R5
            // The same 5-6-5 layout as code 0 but reversed, so red is in the lowest five bits
            // (0x001F) and blue in the highest (0xF800).
            out = {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5_REV};
            return true;
        case 5:  // X1R5G5B5: the top bit is not alpha
            // The memory layout is that of code 1; the internal format GL_RGB drops the top bit,
            // so the texture samples with alpha 1.
            out = {GL_RGB, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
            return true;
        case 6:  // A8L8
            out = {GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE};
            return true;
        default:
            return false;
    }
}

// A texel of a colour-keyed texture as RGBA8: value 0 is transparent, the rest opaque.
std::array<std::uint8_t, 4> KeyedTexel(int code, const std::uint8_t* p) {
    std::uint32_t v = 0;
    // Texels are put together byte by byte, lowest first, so p needs no alignment. Code 3 has four
    // bytes; the other codes have two.
    if (code == 3) {
        v = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
            std::uint32_t(p[3]) << 24;
    } else {
        v = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8;
    }
    // The top bits are repeated in the free low bits so that full intensity stays full: x5(31) is
    // 248 | 7 = 255 and x5(16) is 128 | 4 = 132. A plain shift would stop at 248.
    auto x5 = [](std::uint32_t c) { return std::uint8_t(c << 3 | c >> 2); };
    auto x6 = [](std::uint32_t c) { return std::uint8_t(c << 2 | c >> 4); };
    auto x4 = [](std::uint32_t c) { return std::uint8_t(c << 4 | c); };
    std::uint8_t r = 0, g = 0, b = 0;
    switch (code) {
        case 0:
            r = x5(v >> 11 & 31), g = x6(v >> 5 & 63), b = x5(v & 31);
            break;
        case 4:
            b = x5(v >> 11 & 31), g = x6(v >> 5 & 63), r = x5(v & 31);
            break;
        case 1:
        case 5:
            r = x5(v >> 10 & 31), g = x5(v >> 5 & 31), b = x5(v & 31);
            break;
        case 2:
            r = x4(v >> 8 & 15), g = x4(v >> 4 & 15), b = x4(v & 15);
            break;
        case 3:
            r = std::uint8_t(v >> 16), g = std::uint8_t(v >> 8), b = std::uint8_t(v);
            break;
        case 6:
            r = g = b = std::uint8_t(v);
            break;
        default:
            break;
    }
    // The key compares the whole texel, alpha bits included: in code 1, 0x0000 is transparent
    // while 0x8000 is opaque black. The texel's own alpha is not carried over; the result is
    // either 0 or 255.
    return {r, g, b, std::uint8_t(v == 0 ? 0 : 255)};
}

// Translates the few factors listed here. Any other value is treated as kBlendOne.
GLenum BlendFactor(std::uint32_t d3d) {
    switch (d3d) {
        case kBlendZero:
            return GL_ZERO;
        case kBlendSrcAlpha:
            return GL_SRC_ALPHA;
        case kBlendInvSrcAlpha:
            return GL_ONE_MINUS_SRC_ALPHA;
        case kBlendOne:
        default:
            return GL_ONE;
    }
}

// a x b for Direct3D row-major 4 x 4 matrices.
void Multiply(const float* a, const float* b, float* out) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float s = 0;
            for (int k = 0; k < 4; ++k) {
                s += a[r * 4 + k] * b[k * 4 + c];
            }
            out[r * 4 + c] = s;
        }
    }
}

constexpr std::array<float, 16> kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Owns one context and at most one window, which it destroys only if it made it. The event watch
// and the frame-capture hook both hold a raw pointer to this object, so both have to be removed
// before it goes away.
class Device3DGl final : public Device3D {
public:
    ~Device3DGl() override { Teardown(); }

    // Reports each SDL display as a display with one hardware device whose capabilities are fixed
    // values, not queried from the driver. If SDL's video cannot start, the list is empty, and a
    // failed count (a negative number) gives no displays either.
    std::vector<Display3D> EnumerateDisplays() override {
        std::vector<Display3D> out;
        if (!VideoUp()) {
            return out;
        }
        int count = SDL_GetNumVideoDisplays();
        for (int i = 0; i < count; ++i) {
            Display3D d;
            const char* name = SDL_GetDisplayName(i);
            // SDL may return null for the name, which a std::string must not be given.
            d.description = name ? name : "";
            d.name = "display" + std::to_string(i);
            d.primary = (i == 0);
            d.canRenderWindowed = true;
            SDL_DisplayMode desk{};
            if (SDL_GetDesktopDisplayMode(i, &desk) == 0) {
                d.desktop = ModeOf(desk);
            }
            int modes = SDL_GetNumDisplayModes(i);
            for (int m = 0; m < modes; ++m) {
                SDL_DisplayMode dm{};
                // Modes with no size or an unknown pixel format are left out, since ModeOf could
                // not give them a depth or colour masks.
                if (SDL_GetDisplayMode(i, m, &dm) == 0 && dm.w > 0 && dm.h > 0 &&
                    dm.format != SDL_PIXELFORMAT_UNKNOWN) {
                    d.modes.push_back(ModeOf(dm));
                }
            }
            // Drivers without a mode list (SDL's offscreen driver) offer their desktop.
            if (d.modes.empty() && d.desktop.width > 0) {
                d.modes.push_back(d.desktop);
            }
            DeviceCaps3D dev;
            dev.name = "Direct3D HAL";
            dev.hardware = true;
            dev.srcBlendCaps = 0x10;   // source alpha
            dev.destBlendCaps = 0x20;  // inverse source alpha
            dev.rasterCaps = 0x80;     // fog per vertex
            dev.textureFilterCaps = 0x3F;
            dev.triCapsValid = true;
            dev.linearFilter = true;
            dev.renderDepths = kDepth16 | kDepth24 | kDepth32;
            dev.minTextureWidth = dev.minTextureHeight = 1;
            dev.maxTextureWidth = dev.maxTextureHeight = 2048;
            d.devices.push_back(dev);
            out.push_back(std::move(d));
        }
        return out;
    }

    // Only remembers which display to use; the window is made later, by SetCooperativeLevel. The
    // index is not checked here.
    Result3D CreateDirectDraw(int displayIndex) override {
        if (!VideoUp()) {
            return kResultGeneric;
        }
        display_ = displayIndex;
        haveDirectDraw_ = true;
        return kResultOk;
    }

    // The first call adopts the caller's window or creates one. Later calls keep that window,
    // whatever they pass, and change only the full-screen flag. Switching the display itself is
    // left to SetDisplayMode.
    Result3D SetCooperativeLevel(void* window, bool fullScreen) override {
        if (!haveDirectDraw_) {
            return kResultGeneric;
        }
        fullScreen_ = fullScreen;
        if (!window_) {
            if (window) {
                window_ = static_cast<SDL_Window*>(window);
                ownWindow_ = false;
            } else {
                // The attributes have to be set before the window exists, because SDL picks the
                // window's pixel format from them. Version 2.1 still has the fixed-function
                // lighting, fog and texture stages that PrepareDraw uses.
                SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
                SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
                SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
                window_ = SDL_CreateWindow("Pelliwhirl", SDL_WINDOWPOS_CENTERED_DISPLAY(display_),
                                           SDL_WINDOWPOS_CENTERED_DISPLAY(display_), 640, 480,
                                           SDL_WINDOW_OPENGL);
                if (!window_) {
                    std::fprintf(stderr, "SDL_CreateWindow: %s\n", SDL_GetError());
                    return kResultGeneric;
                }
                ownWindow_ = true;
            }
            // WatchEvents gets this object as its user data. ReleaseDirectDraw takes the watch off
            // again; left in place, SDL would call into a destroyed device.
            SDL_AddEventWatch(&Device3DGl::WatchEvents, this);
            watching_ = true;
        }
        return kResultOk;
    }

    // Creates the context on the first call and reuses it afterwards. If the framebuffer functions
    // cannot be loaded, the context is deleted again, so context_ is non-null only together with a
    // complete fbo_.
    Result3D CreateDirect3D() override {
        if (!window_) {
            return kResultGeneric;
        }
        if (!context_) {
            // Keep the OpenGL library loaded for the rest of the process: unloading the
            // driver at the last window would drop what it still holds.
            static const bool pinned = SDL_GL_LoadLibrary(nullptr) == 0;
            (void)pinned;
            context_ = SDL_GL_CreateContext(window_);
            if (!context_) {
                std::fprintf(stderr, "SDL_GL_CreateContext: %s\n", SDL_GetError());
                return kResultGeneric;
            }
            if (!fbo_.Load()) {
                SDL_GL_DeleteContext(context_);
                context_ = nullptr;
                return kResultGeneric;
            }
            // The swap interval belongs to the context, so a new one starts as "not set" and the
            // next Present asks for it again.
            swapInterval_ = -2;
        }
        SDL_GL_MakeCurrent(window_, context_);
        return kResultOk;
    }

    std::vector<PixelFormat3D> EnumZBufferFormats() override {
        return {PixelFormat3D{kPfZBuffer, 24, 0, 0, 0, 0}};
    }

    // Asks SDL for the closest mode it has. If there is none, the window still gets the requested
    // size before it goes full screen. The colour depth is not passed on, so SDL is free to choose
    // the pixel format.
    Result3D SetDisplayMode(int width, int height, int bits, int refreshRate) override {
        if (!window_) {
            return kResultGeneric;
        }
        (void)bits;
        SDL_DisplayMode want{SDL_PIXELFORMAT_UNKNOWN, width, height, refreshRate, nullptr};
        SDL_DisplayMode got{};
        if (SDL_GetClosestDisplayMode(display_, &want, &got)) {
            SDL_SetWindowDisplayMode(window_, &got);
        }
        SDL_SetWindowSize(window_, width, height);
        if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN) != 0) {
            return kResultGeneric;
        }
        // Set only after the switch worked; RestoreDisplayMode and MessageBox rely on it to know
        // whether there is a full-screen mode to leave.
        modeSet_ = true;
        return kResultOk;
    }

    Result3D RestoreDisplayMode() override {
        if (window_ && modeSet_) {
            SDL_SetWindowFullscreen(window_, 0);
        }
        modeSet_ = false;
        return kResultOk;
    }

    // Textures and framebuffers go first because their names can be deleted only while the context
    // still exists. Calling it twice is harmless: the lists are empty and context_ is null by
    // then.
    void ReleaseDirect3D() override {
        ReleaseAllTextures();
        ReleaseFrameBuffers();
        if (context_) {
            SDL_GL_DeleteContext(context_);
            context_ = nullptr;
        }
    }

    // Undoes the set-up from the inside out: the context before its window, full-screen mode
    // before the window is destroyed, and the event watch before window_ is cleared. A window
    // passed in by the caller is only forgotten, not destroyed.
    void ReleaseDirectDraw() override {
        ReleaseDirect3D();
        RestoreDisplayMode();
        if (watching_) {
            SDL_DelEventWatch(&Device3DGl::WatchEvents, this);
            watching_ = false;
        }
        if (window_ && ownWindow_) {
            SDL_DestroyWindow(window_);
        }
        window_ = nullptr;
        haveDirectDraw_ = false;
    }

    // There is no surface to create; the flag lets Present run and lets WatchEvents report a loss.
    // A new primary starts out as not lost.
    Result3D CreatePrimary(bool) override {
        if (!Current()) {
            return kResultGeneric;
        }
        primary_ = true;
        lost_ = false;
        return kResultOk;
    }

    Result3D CreateBackBuffer(int width, int height) override {
        if (!Current() || width <= 0 || height <= 0 || width > 8192 || height > 8192) {
            return kResultInvalidParams;
        }
        // This also drops the depth buffer, which has the size of the old back buffer.
        // CreateDepthBuffer must therefore come after this call, also when the size changes.
        ReleaseBackBuffer();
        width_ = width;
        height_ = height;
        // The colour attachment is a texture and not a renderbuffer, so that UnlockBackBuffer can
        // write pixels into it with glTexSubImage2D. GL_NEAREST keeps it usable with its single
        // level, as the default minifying filter expects mipmaps.
        glGenTextures(1, &colorTex_);
        glBindTexture(GL_TEXTURE_2D, colorTex_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA,
                     GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
        fbo_.genFramebuffers(1, &fboName_);
        fbo_.bindFramebuffer(GL_FRAMEBUFFER, fboName_);
        fbo_.framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTex_,
                                  0);
        boundTexture_ = 0;
        // OpenGL keeps an error until it is read, so one query covers the whole block. On an error
        // the half-built buffer is released again.
        if (glGetError() != GL_NO_ERROR) {
            ReleaseBackBuffer();
            return kResultOutOfMemory;
        }
        return kResultOk;
    }

    // Takes its size from width_ and height_ and attaches to the framebuffer, so the back buffer
    // has to exist. Up to 16 bits gives a 16-bit buffer; anything more, 32 included, gives 24
    // bits.
    Result3D CreateDepthBuffer(const PixelFormat3D& format) override {
        if (!Current() || !fboName_) {
            return kResultGeneric;
        }
        ReleaseDepthBuffer();
        fbo_.genRenderbuffers(1, &depthRb_);
        fbo_.bindRenderbuffer(GL_RENDERBUFFER, depthRb_);
        fbo_.renderbufferStorage(GL_RENDERBUFFER,
                                 format.bits <= 16 ? GL_DEPTH_COMPONENT16 : GL_DEPTH_COMPONENT24,
                                 width_, height_);
        fbo_.bindFramebuffer(GL_FRAMEBUFFER, fboName_);
        fbo_.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                     depthRb_);
        if (glGetError() != GL_NO_ERROR) {
            ReleaseDepthBuffer();
            return kResultOutOfMemory;
        }
        return kResultOk;
    }

    // Checks the framebuffer only now, when a depth buffer has been attached if one was wanted.
    // States are then reset, so anything set on an earlier device is gone and the caller has to
    // set it again.
    Result3D CreateDevice() override {
        if (!Current() || !fboName_) {
            return kResultGeneric;
        }
        fbo_.bindFramebuffer(GL_FRAMEBUFFER, fboName_);
        if (fbo_.checkFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            return kResultGeneric;
        }
        device_ = true;
        SetDefaultStates();
        return kResultOk;
    }

    Result3D CreateViewport(int x, int y, int width, int height) override {
        if (!device_) {
            return kResultGeneric;
        }
        Current();
        // OpenGL measures y from the bottom edge. With a back buffer 480 high, y 0 and height 100
        // become a lower edge at 480 - 0 - 100 = 380.
        glViewport(x, height_ - y - height, width, height);
        viewport_ = true;
        return kResultOk;
    }

    // Only opens the way for SetLight, which stores the light's values; PrepareDraw passes them to
    // OpenGL as light 0.
    Result3D CreateLight() override {
        if (!viewport_) {
            return kResultGeneric;
        }
        light_ = true;
        return kResultOk;
    }

    void ReleaseLight() override { light_ = false; }
    void ReleaseViewport() override { viewport_ = false; }
    void ReleaseDevice() override {
        device_ = false;
        inScene_ = false;
    }
    void ReleaseDepthBuffer() override {
        if (depthRb_ && Current()) {
            fbo_.deleteRenderbuffers(1, &depthRb_);
        }
        // The name is cleared even when no context can be made current, because the objects of a
        // deleted context are gone with it.
        depthRb_ = 0;
    }
    void ReleaseBackBuffer() override {
        ReleaseDepthBuffer();
        if (Current()) {
            if (fboName_) {
                // Unbinding first means the framebuffer being deleted is no longer the one in use.
                fbo_.bindFramebuffer(GL_FRAMEBUFFER, 0);
                fbo_.deleteFramebuffers(1, &fboName_);
            }
            if (colorTex_) {
                glDeleteTextures(1, &colorTex_);
            }
        }
        fboName_ = 0;
        colorTex_ = 0;
        boundTexture_ = 0;
        backLocked_ = false;
    }
    void ReleasePrimary() override { primary_ = false; }

    bool SurfacesLost() override { return lost_; }
    // Only lowers the flag. Nothing is uploaded again, as losing the focus does not destroy OpenGL
    // objects.
    Result3D RestoreAllSurfaces() override {
        lost_ = false;
        return kResultOk;
    }

    std::vector<PixelFormat3D> EnumTextureFormats() override {
        if (!device_) {
            return {};
        }
        // The rows stand in the order of the codes 0 to 5 in GlFormatOf, and the masks describe
        // the same layouts. A change in one place needs the same change in the other. Without a
        // device the list is empty.
        return {
            {kPfRgb, 16, 0xF800, 0x07E0, 0x001F, 0},
            {kPfRgb | kPfAlphaPixels, 16, 0x7C00, 0x03E0, 0x001F, 0x8000},
            {kPfRgb | kPfAlphaPixels, 16, 0x0F00, 0x00F0, 0x000F, 0xF000},
            {kPfRgb | kPfAlphaPixels, 32, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000},
            {kPfRgb, 16, 0x001F, 0x07E0, 0xF800, 0},
            {kPfRgb, 16, 0x7C00, 0x03E0, 0x001F, 0},
        };
    }

    // Copies the back buffer to the window and swaps. A flip takes the whole back buffer and fills
    // the whole window; otherwise src is scaled to the size of dst and placed at the window's top
    // left. A lost surface is reported before anything is drawn, until RestoreAllSurfaces or
    // CreatePrimary lowers the flag.
    Result3D Present(const Rect3D& src, const Rect3D& dst, bool fullScreenFlip) override {
        if (!fboName_ || !primary_ || !Current()) {
            return kResultGeneric;
        }
        if (lost_) {
            return kResultSurfaceLost;
        }
        int winW = 0, winH = 0;
        // Only a window made here is resized to fit the destination, and only outside full screen.
        // An empty destination leaves the size alone.
        if (ownWindow_ && !fullScreen_) {
            SDL_GetWindowSize(window_, &winW, &winH);
            if ((winW != dst.Width() || winH != dst.Height()) && dst.Width() > 0 &&
                dst.Height() > 0) {
                SDL_SetWindowSize(window_, dst.Width(), dst.Height());
            }
        }
        // Asked again after the resize, and in pixels: on a high-density screen the drawable can
        // be larger than the window size that SDL reports.
        SDL_GL_GetDrawableSize(window_, &winW, &winH);
        Rect3D s = fullScreenFlip ? Rect3D{0, 0, width_, height_} : src;
        int dw = fullScreenFlip ? winW : dst.Width();
        int dh = fullScreenFlip ? winH : dst.Height();
        // Every swap waits for the refresh where the driver can do it, in a window too.
        if (swapInterval_ == -2) {
            swapWaits_ = SDL_GL_SetSwapInterval(1) == 0;
            swapInterval_ = 1;
        }
        // The back buffer becomes the read side, which both RecordPresentedFrame and the blit
        // below take their pixels from.
        fbo_.bindFramebuffer(GL_READ_FRAMEBUFFER, fboName_);
        if (ScriptedSessionActive()) {
            RecordPresentedFrame(s);
        }
        fbo_.bindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // The scissor test would cut both the clear and the blit, so it has to be off. The clear
        // paints black whatever part of the window the picture does not cover.
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // Both rectangles are given in bottom-up coordinates. For a window 768 high and a
        // destination 640x480, the target rows run from 768 - 480 = 288 to 768, which is the top
        // of the window.
        fbo_.blitFramebuffer(s.left, height_ - s.bottom, s.right, height_ - s.top, 0, winH - dh, dw,
                             winH, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        SDL_GL_SwapWindow(window_);
        // Binds the back buffer for reading and drawing again, so later drawing does not land in
        // the window.
        fbo_.bindFramebuffer(GL_FRAMEBUFFER, fboName_);
        return glGetError() == GL_NO_ERROR ? kResultOk : kResultGeneric;
    }

    bool PresentWaitsForRefresh() override {
        // A scripted run keeps its own clock: its frames are paced on that clock, the same
        // way on every machine.
        return swapWaits_ && !ScriptedSessionActive();
    }

    // Bit 0 of flags clears colour and bit 1 clears depth. glClear ignores the viewport, so the
    // scissor test confines it to rect and is switched off again afterwards.
    Result3D Clear(const Rect3D& rect, std::uint32_t flags, std::uint32_t color,
                   float depth) override {
        if (!viewport_ || !Current()) {
            return kResultGeneric;
        }
        fbo_.bindFramebuffer(GL_FRAMEBUFFER, fboName_);
        glEnable(GL_SCISSOR_TEST);
        // The lower edge becomes height_ - bottom: in a buffer 480 high, rows 100 to 200 start at
        // 280 and are 100 high.
        glScissor(rect.left, height_ - rect.bottom, rect.Width(), rect.Height());
        GLbitfield mask = 0;
        if (flags & 1) {
            // The colour is packed as 0xRRGGBB: 0xFF8000 gives 1.0, about 0.502 and 0. The top
            // byte is ignored and alpha is set to 1.
            glClearColor(float(color >> 16 & 255) / 255.0f, float(color >> 8 & 255) / 255.0f,
                         float(color & 255) / 255.0f, 1.0f);
            mask |= GL_COLOR_BUFFER_BIT;
        }
        if (flags & 2) {
            // The depth needs no remapping here, since glClearDepth takes a value from 0 to 1 just
            // as Direct3D does.
            glClearDepth(depth);
            mask |= GL_DEPTH_BUFFER_BIT;
        }
        glClear(mask);
        glDisable(GL_SCISSOR_TEST);
        return kResultOk;
    }

    // Reads the back buffer into memory and hands out a top-down copy. Changes reach the screen
    // only through UnlockBackBuffer. A second lock is refused, as it would overwrite pixels the
    // caller is still working on.
    Result3D LockBackBuffer(Lock3D& lock) override {
        if (!fboName_ || backLocked_ || !Current()) {
            return kResultGeneric;
        }
        const std::size_t pitch = std::size_t(width_) * 4;
        std::vector<std::uint8_t> raw(pitch * height_);
        backPixels_.resize(raw.size());
        fbo_.bindFramebuffer(GL_FRAMEBUFFER, fboName_);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, width_, height_, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, raw.data());
        // Row 0 of the caller is the last row that OpenGL returned: at a height of 480, y 0 comes
        // from row 479.
        for (int y = 0; y < height_; ++y) {
            std::memcpy(&backPixels_[y * pitch], &raw[(height_ - 1 - y) * pitch], pitch);
        }
        backLocked_ = true;
        lock.bits = backPixels_.data();
        lock.pitch = int(pitch);
        return kResultOk;
    }

    // Turns the rows back over and writes the complete buffer, even if the caller changed nothing.
    // Anything drawn between lock and unlock is therefore replaced by the locked copy.
    Result3D UnlockBackBuffer() override {
        if (!backLocked_ || !Current()) {
            return kResultGeneric;
        }
        backLocked_ = false;
        const std::size_t pitch = std::size_t(width_) * 4;
        std::vector<std::uint8_t> raw(pitch * height_);
        for (int y = 0; y < height_; ++y) {
            std::memcpy(&raw[(height_ - 1 - y) * pitch], &backPixels_[y * pitch], pitch);
        }
        glBindTexture(GL_TEXTURE_2D, colorTex_);
        // Rows of 4-byte pixels meet this alignment without padding. Upload sets its own value of
        // 1, so the change does not carry over to texture uploads.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, GL_BGRA,
                        GL_UNSIGNED_INT_8_8_8_8_REV, raw.data());
        boundTexture_ = 0;
        return glGetError() == GL_NO_ERROR ? kResultOk : kResultGeneric;
    }

    int BackBufferPixelCode() override { return 4; }

    // Only stores the value; PrepareDraw applies it at the next draw. States can thus be set in
    // any order, but not before CreateDevice, which resets them.
    Result3D SetRenderState(RenderState3D state, std::uint32_t value) override {
        if (!device_) {
            return kResultGeneric;
        }
        switch (state) {
            case RenderState3D::AlphaBlendEnable:
                blend_ = value != 0;
                break;
            case RenderState3D::SrcBlend:
                srcBlend_ = value;
                break;
            case RenderState3D::DestBlend:
                destBlend_ = value;
                break;
            case RenderState3D::ColorKeyEnable:
                colorKey_ = value != 0;
                break;
            case RenderState3D::FogEnable:
                fog_ = value != 0;
                break;
            case RenderState3D::FogColor:
                fogColor_ = value;
                break;
            case RenderState3D::SpecularEnable:
                specular_ = value != 0;
                break;
        }
        return kResultOk;
    }

    Result3D SetLightState(LightState3D state, std::uint32_t value) override {
        if (!device_) {
            return kResultGeneric;
        }
        switch (state) {
            case LightState3D::Ambient:
                ambient_ = value;
                break;
            case LightState3D::FogMode:
                fogMode_ = value;
                break;
            case LightState3D::FogStart:
                // The fog distances arrive as the bits of a float inside an integer, so they are
                // reinterpreted and not converted: 0x3F800000 means 1.0.
                fogStart_ = std::bit_cast<float>(value);
                break;
            case LightState3D::FogEnd:
                fogEnd_ = std::bit_cast<float>(value);
                break;
        }
        return kResultOk;
    }

    Result3D SetTextureStageState(TextureStageState3D state, std::uint32_t value) override {
        if (!device_) {
            return kResultGeneric;
        }
        switch (state) {
            case TextureStageState3D::MinFilter:
                minFilter_ = value;
                break;
            case TextureStageState3D::MagFilter:
                magFilter_ = value;
                break;
            case TextureStageState3D::MipFilter:
                mipFilter_ = value;
                break;
        }
        return kResultOk;
    }

    // Copies the matrix, so the caller's array may change afterwards. World, view and projection
    // stay apart because the light is placed with the view matrix alone.
    Result3D SetTransform(Transform3D which, const float matrix[16]) override {
        if (!device_ || !matrix) {
            return kResultGeneric;
        }
        float* target = which == Transform3D::World  ? world_.data()
                        : which == Transform3D::View ? view_.data()
                                                     : projection_.data();
        std::memcpy(target, matrix, sizeof(float) * 16);
        return kResultOk;
    }

    Result3D SetLight(const Light3D& light) override {
        if (!light_) {
            return kResultGeneric;
        }
        lightDesc_ = light;
        return kResultOk;
    }

    Result3D SetMaterial(const Material3D& material) override {
        if (!device_) {
            return kResultGeneric;
        }
        material_ = material;
        return kResultOk;
    }

    // Id 0 selects no texture. Real ids start at 1, so the lookup in PrepareDraw finds nothing for
    // 0 and draws untextured.
    Result3D SetTexture(TextureId3D texture) override {
        if (!device_) {
            return kResultGeneric;
        }
        if (texture != 0 && !textures_.count(texture)) {
            return kResultInvalidParams;
        }
        texture_ = texture;
        return kResultOk;
    }

    Result3D BeginScene() override {
        if (!device_ || inScene_) {
            return kResultGeneric;
        }
        inScene_ = true;
        return kResultOk;
    }

    Result3D EndScene() override {
        if (!device_ || !inScene_) {
            return kResultGeneric;
        }
        inScene_ = false;
        // Sends the queued commands to the driver without waiting for them to finish.
        glFlush();
        return kResultOk;
    }

    // Draws triangles that OpenGL lights itself. All reasons for a refusal in PrepareDraw come
    // back as kResultInvalidParams, and nothing is drawn then.
    Result3D DrawIndexed(std::span<const LitVertex3D> vertices,
                         std::span<const std::uint16_t> indices) override {
        if (!PrepareDraw(true, vertices.size(), indices)) {
            return kResultInvalidParams;
        }
        const auto* base = reinterpret_cast<const std::uint8_t*>(vertices.data());
        glEnableClientState(GL_NORMAL_ARRAY);
        // A vertex takes 32 bytes: position at 0, normal at 12 and texture coordinates at 24. The
        // pointers lead straight into the caller's memory, which glDrawElements reads before it
        // returns, so the spans have to live only for this call.
        glVertexPointer(3, GL_FLOAT, 32, base);
        glNormalPointer(GL_FLOAT, 32, base + 12);
        glTexCoordPointer(2, GL_FLOAT, 32, base + 24);
        glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_SHORT, indices.data());
        // Switched off again because the other DrawIndexed supplies no normals, and OpenGL would
        // otherwise read them through this old pointer.
        glDisableClientState(GL_NORMAL_ARRAY);
        return kResultOk;
    }

    Result3D DrawIndexed(std::span<const PrelitVertex3D> vertices,
                         std::span<const std::uint16_t> indices) override {
        if (!PrepareDraw(false, vertices.size(), indices)) {
            return kResultInvalidParams;
        }
        const auto* base = reinterpret_cast<const std::uint8_t*>(vertices.data());
        glEnableClientState(GL_COLOR_ARRAY);
        glVertexPointer(3, GL_FLOAT, 32, base);
        // The diffuse colour lies at offset 16 as four bytes in the order blue, green, red, alpha,
        // which is a little-endian 0xAARRGGBB. Bytes 12 to 15 and 20 to 23 of the vertex are not
        // read.
        glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, 32, base + 16);
        glTexCoordPointer(2, GL_FLOAT, 32, base + 24);
        glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_SHORT, indices.data());
        glDisableClientState(GL_COLOR_ARRAY);
        return kResultOk;
    }

    // Creates the CPU copy and the OpenGL texture together and uploads all levels at once, so the
    // texture can be drawn before its first lock. out is written only on success.
    Result3D CreateTexture(int side, int formatCode, bool mipmap, bool colorKey,
                           TextureId3D& out) override {
        GlTexFormat fmt{};
        if (!device_ || side < 1 || side > 1024 || !GlFormatOf(formatCode, fmt) || !Current()) {
            return kResultInvalidParams;
        }
        Texture t;
        // The memory starts at zero, so a colour-keyed texture is fully transparent until it is
        // written to.
        t.Allocate(side, formatCode, mipmap, 0);
        t.colorKey = colorKey;
        glGenTextures(1, &t.name);
        const int id = nextTexture_++;
        auto& stored = textures_[id] = std::move(t);
        for (int level = 0; level < int(stored.levels.size()); ++level) {
            Upload(stored, level);
        }
        if (glGetError() != GL_NO_ERROR) {
            // The texture is already in the map here, so the ordinary release cleans up both
            // sides. Its id is not handed out again.
            ReleaseTexture(id);
            return kResultOutOfMemory;
        }
        out = id;
        return kResultOk;
    }

    // Hands out the CPU copy and makes no OpenGL call. The picture on the card stays as it was
    // until UnlockTexture uploads the level.
    Result3D LockTexture(TextureId3D texture, int level, Lock3D& lock) override {
        auto it = textures_.find(texture);
        if (it == textures_.end()) {
            return kResultInvalidParams;
        }
        return it->second.Lock(level, lock);
    }

    // Uploads just the level named; each changed mip level needs its own unlock.
    Result3D UnlockTexture(TextureId3D texture, int level) override {
        auto it = textures_.find(texture);
        if (it == textures_.end() || !it->second.HasLevel(level) || !Current()) {
            return kResultInvalidParams;
        }
        Upload(it->second, level);
        return kResultOk;
    }

    void ReleaseTexture(TextureId3D texture) override {
        auto it = textures_.find(texture);
        if (it == textures_.end()) {
            return;
        }
        if (Current()) {
            glDeleteTextures(1, &it->second.name);
        }
        // A released texture must not stay selected; with texture_ at 0 the next draw is
        // untextured.
        if (texture_ == texture) {
            texture_ = 0;
        }
        boundTexture_ = 0;
        textures_.erase(it);
    }

    // Asks in three steps: an installed hook first, then a fixed answer for runs without a user,
    // and only then a real box. The low four bits of flags select the buttons; anything but
    // kMbYesNo gets a single OK.
    int MessageBox(const char* text, const char* caption, std::uint32_t flags) override {
        const bool yesNo = (flags & 0xF) == kMbYesNo;
        int answer = 0;
        if (CallMessageBoxHook3D(text, caption, flags, answer)) {
            return answer;
        }
        const char* driver = SDL_GetCurrentVideoDriver();
        const bool headless = std::getenv("KR_SCRIPT") != nullptr ||
                              (driver && (std::strcmp(driver, "offscreen") == 0 ||
                                          std::strcmp(driver, "dummy") == 0));
        // With nobody to press a button, the text goes to stderr and a yes/no question is answered
        // with Yes, so the run does not hang. For KR_SCRIPT it is enough that the variable exists,
        // whatever its value.
        if (headless || !window_) {
            std::fprintf(stderr, "[%s] %s\n", caption ? caption : "", text ? text : "");
            return yesNo ? kIdYes : kIdOk;
        }
        // The box cannot show over an exclusive full-screen window.
        const bool wasFull = fullScreen_ && modeSet_;
        if (wasFull) {
            // Calls SDL directly instead of RestoreDisplayMode, which would clear modeSet_; the
            // flag has to survive because full screen comes back after the box.
            SDL_SetWindowFullscreen(window_, 0);
        }
        const SDL_MessageBoxButtonData yesNoButtons[] = {
            {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kIdYes, "Yes"},
            {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kIdNo, "No"}};
        const SDL_MessageBoxButtonData okButton[] = {
            {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
             kIdOk, "OK"}};
        SDL_MessageBoxData data{};
        data.flags = SDL_MESSAGEBOX_INFORMATION;
        data.window = window_;
        data.title = caption ? caption : "";
        data.message = text ? text : "";
        data.numbuttons = yesNo ? 2 : 1;
        data.buttons = yesNo ? yesNoButtons : okButton;
        int pressed = -1;
        // A box that fails or is closed without a button counts as No, or as OK when there was no
        // choice. This differs from the run without a user above, which answers Yes.
        if (SDL_ShowMessageBox(&data, &pressed) != 0 || pressed < 0) {
            std::fprintf(stderr, "[%s] %s\n", data.title, data.message);
            pressed = yesNo ? kIdNo : kIdOk;
        }
        if (wasFull) {
            SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN);
        }
        return pressed;
    }

    void* NativeWindow() override { return window_; }

private:
    // Adds the OpenGL side to the CPU levels: the texture's name and whether Upload must turn
    // texel value 0 into transparency.
    struct Texture : TexelLevels3D {
        GLuint name = 0;
        bool colorKey = false;
    };

    // SDL calls this for events as they are added, before the program polls them. Only a focus
    // loss of this device's own window counts, and only in full screen with a primary surface. SDL
    // ignores the result of an event watch.
    static int WatchEvents(void* self, SDL_Event* event) {
        auto* dev = static_cast<Device3DGl*>(self);
        if (event->type == SDL_WINDOWEVENT && dev->window_ &&
            event->window.windowID == SDL_GetWindowID(dev->window_) &&
            event->window.event == SDL_WINDOWEVENT_FOCUS_LOST && dev->fullScreen_ &&
            dev->primary_) {
            dev->lost_ = true;
        }
        return 0;
    }

    static DisplayMode3D ModeOf(const SDL_DisplayMode& dm) {
        DisplayMode3D m;
        m.width = dm.w;
        m.height = dm.h;
        m.refreshRate = dm.refresh_rate;
        int bpp = 0;
        Uint32 r = 0, g = 0, b = 0, a = 0;
        // If SDL cannot give masks for the format, depth and masks keep their defaults, while size
        // and refresh rate are still filled in.
        if (SDL_PixelFormatEnumToMasks(dm.format, &bpp, &r, &g, &b, &a)) {
            // A 4-byte pixel is a 32-bit mode, whatever SDL counts (RGB888 says 24).
            m.bitsPerPixel = SDL_BYTESPERPIXEL(dm.format) == 4 ? 32 : bpp;
            m.redMask = r;
            m.greenMask = g;
            m.blueMask = b;
        }
        return m;
    }

    // Starts SDL's video on first use and leaves it alone when it is already running, so any entry
    // point may call it.
    bool VideoUp() {
        if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
                std::fprintf(stderr, "SDL video: %s\n", SDL_GetError());
                return false;
            }
        }
        WatchForLostDisplay();
        return true;
    }

    // Makes this device's context current if another one is, so that OpenGL calls and names go to
    // the right place. False means there is no context, and the caller must then make no OpenGL
    // calls.
    bool Current() {
        if (!context_ || !window_) {
            return false;
        }
        if (SDL_GL_GetCurrentContext() != context_) {
            SDL_GL_MakeCurrent(window_, context_);
        }
        return true;
    }

    // Sets the OpenGL states that stay fixed for the device's life and resets the stored ones that
    // PrepareDraw applies at each draw. The stored values here match the member initialisers
    // below, so keep the two in step.
    void SetDefaultStates() {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        glEnable(GL_CULL_FACE);
        // Triangles that run clockwise on the screen face the viewer, as in Direct3D; OpenGL's own
        // default is the opposite and would cull the visible sides.
        glFrontFace(GL_CW);
        glCullFace(GL_BACK);
        glShadeModel(GL_SMOOTH);
        glDisable(GL_DITHER);
        // A scale in the world matrix also changes the length of the normals; without
        // renormalising, scaled models would be lit too bright or too dark.
        glEnable(GL_NORMALIZE);
        // Adds the specular part after texturing, so highlights stay bright on a dark texture
        // instead of being multiplied by it.
        glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
        glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
        // Takes effect only while colour keying enables the alpha test. Keyed texels have alpha 0
        // and are dropped; with linear filtering the edge falls where the blended alpha passes one
        // half.
        glAlphaFunc(GL_GEQUAL, 0.5f);
        glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        // Stage 0 as Direct3D sets it by default: colour = texture x diffuse, alpha = texture.
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_TEXTURE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_PRIMARY_COLOR);
        // On textured draws the vertex or material alpha therefore plays no part in blending; the
        // texture alone decides.
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_TEXTURE);
        blend_ = false;
        srcBlend_ = kBlendOne;
        destBlend_ = kBlendZero;
        colorKey_ = fog_ = specular_ = false;
        fogColor_ = 0;
        fogMode_ = kFogNone;
        fogStart_ = 0;
        fogEnd_ = 1;
        ambient_ = 0;
        minFilter_ = magFilter_ = kFilterPoint;
        mipFilter_ = kFilterNone;
        texture_ = 0;
        boundTexture_ = 0;
        world_ = view_ = projection_ = kIdentity;
        material_ = Material3D{};
        lightDesc_ = Light3D{};
    }

    // Sends one level from the CPU copy to OpenGL. It changes the texture binding, which is
    // harmless for drawing because PrepareDraw binds its texture each time.
    void Upload(Texture& t, int level) {
        GlTexFormat fmt{};
        GlFormatOf(t.code, fmt);
        // Each level halves the side: a texture of side 256 has side 32 at level 3.
        const int s = t.side >> level;
        glBindTexture(GL_TEXTURE_2D, t.name);
        boundTexture_ = 0;
        // Rows are packed without gaps. A 16-bit level of side 1 has rows of 2 bytes, and OpenGL's
        // default alignment of 4 would misread such sizes.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // Tells OpenGL how many levels there are. By default it expects a chain down to 1x1, and a
        // mipmap filter on a shorter one would leave the texture incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(t.levels.size()) - 1);
        // OpenGL has no colour key, so the texels are converted to RGBA with the key as alpha. The
        // CPU copy keeps its own format, and a later lock sees the original texels.
        if (t.colorKey) {
            const int bytes = TexelBytes3D(t.code);
            std::vector<std::uint8_t> rgba(std::size_t(s) * s * 4);
            for (std::size_t i = 0; i < std::size_t(s) * s; ++i) {
                auto px = KeyedTexel(t.code, &t.levels[level][i * bytes]);
                std::memcpy(&rgba[i * 4], px.data(), 4);
            }
            glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA, s, s, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         rgba.data());
        } else {
            glTexImage2D(GL_TEXTURE_2D, level, fmt.internal, s, s, 0, fmt.format, fmt.type,
                         t.levels[level].data());
        }
    }

    // Checks a draw and brings OpenGL into line with the stored state. It runs before each draw,
    // so a setter call takes effect at the next one. The caller then sets the array pointers and
    // draws; on false it must not draw.
    bool PrepareDraw(bool lit, std::size_t vertexCount, std::span<const std::uint16_t> indices) {
        if (!device_ || !Current() || indices.size() % 3 != 0) {
            return false;
        }
        // OpenGL does not check indices, and one past the end would read beyond the caller's
        // vertices. With 5 vertices, index 5 is refused. An empty index list passes and draws
        // nothing.
        for (std::uint16_t i : indices) {
            if (i >= vertexCount) {
                return false;
            }
        }
        fbo_.bindFramebuffer(GL_FRAMEBUFFER, fboName_);
        // Projection with Direct3D's depth 0..1 remapped to OpenGL's -1..1.
        std::array<float, 16> remap = kIdentity;
        // With row vectors this gives z' = 2z - w. For w = 1, depth 0 becomes -1, 0.5 becomes 0
        // and 1 becomes 1. Without it, only half of the depth range would be used.
        remap[10] = 2.0f;
        remap[14] = -1.0f;
        std::array<float, 16> proj{};
        Multiply(projection_.data(), remap.data(), proj.data());
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(proj.data());
        glMatrixMode(GL_MODELVIEW);
        // Row-vector matrices read column by column are OpenGL's column-vector ones.
        glLoadMatrixf(view_.data());
        if (lit) {
            // A w of 0 marks a directional light, and OpenGL wants the direction towards the
            // light, hence the minus signs. glLightfv transforms it by the current modelview
            // matrix, so this must run while only the view is loaded; with the world matrix in it,
            // the light would turn with each object.
            const GLfloat pos[4] = {-lightDesc_.dirX, -lightDesc_.dirY, -lightDesc_.dirZ, 0};
            const GLfloat col[4] = {lightDesc_.color.r, lightDesc_.color.g, lightDesc_.color.b, 1};
            const GLfloat none[4] = {0, 0, 0, 1};
            glLightfv(GL_LIGHT0, GL_POSITION, pos);
            glLightfv(GL_LIGHT0, GL_DIFFUSE, col);
            // Specular light is turned off by making both light and material black, since OpenGL
            // has no switch for it.
            glLightfv(GL_LIGHT0, GL_SPECULAR, specular_ ? col : none);
            // The light itself adds no ambient part; that comes only from the Ambient light state
            // through the light model below.
            glLightfv(GL_LIGHT0, GL_AMBIENT, none);
            glEnable(GL_LIGHT0);
            const GLfloat amb[4] = {float(ambient_ >> 16 & 255) / 255.0f,
                                    float(ambient_ >> 8 & 255) / 255.0f,
                                    float(ambient_ & 255) / 255.0f, 1};
            glLightModelfv(GL_LIGHT_MODEL_AMBIENT, amb);
            auto c4 = [](const Color3D& c) { return std::array<GLfloat, 4>{c.r, c.g, c.b, c.a}; };
            glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, c4(material_.diffuse).data());
            glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, c4(material_.ambient).data());
            glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR,
                         specular_ ? c4(material_.specular).data() : none);
            glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, c4(material_.emissive).data());
            // OpenGL refuses a shininess outside 0 to 128 and would keep the previous one, so the
            // power is clamped.
            glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(material_.power, 0.0f, 128.0f));
            glEnable(GL_LIGHTING);
        } else {
            glDisable(GL_LIGHTING);
        }
        std::array<float, 16> mv{};
        // Row vectors meet the world matrix first and the view second. This replaces the plain
        // view matrix that was loaded for the light.
        Multiply(world_.data(), view_.data(), mv.data());
        glLoadMatrixf(mv.data());

        if (blend_) {
            glEnable(GL_BLEND);
            glBlendFunc(BlendFactor(srcBlend_), BlendFactor(destBlend_));
        } else {
            glDisable(GL_BLEND);
        }
        if (colorKey_) {
            glEnable(GL_ALPHA_TEST);
        } else {
            glDisable(GL_ALPHA_TEST);
        }
        // Fog needs both the switch and a mode other than kFogNone, and is then linear between
        // start and end. The colour is packed as 0xRRGGBB.
        if (fog_ && fogMode_ != kFogNone) {
            const GLfloat fc[4] = {float(fogColor_ >> 16 & 255) / 255.0f,
                                   float(fogColor_ >> 8 & 255) / 255.0f,
                                   float(fogColor_ & 255) / 255.0f, 1};
            glEnable(GL_FOG);
            glFogi(GL_FOG_MODE, GL_LINEAR);
            glFogf(GL_FOG_START, fogStart_);
            glFogf(GL_FOG_END, fogEnd_);
            glFogfv(GL_FOG_COLOR, fc);
        } else {
            glDisable(GL_FOG);
        }
        auto it = textures_.find(texture_);
        if (it != textures_.end()) {
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, it->second.name);
            // Filters belong to the texture object in OpenGL but to the stage in Direct3D, so they
            // are written again at each draw. A mipmap filter is chosen only if there is more than
            // one level: linear with kMipPoint gives GL_LINEAR_MIPMAP_NEAREST. With kFilterNone
            // only level 0 is used.
            const bool mips = it->second.levels.size() > 1;
            GLint mag = magFilter_ == kFilterLinear ? GL_LINEAR : GL_NEAREST;
            GLint min = minFilter_ == kFilterLinear ? GL_LINEAR : GL_NEAREST;
            if (mips && mipFilter_ == kMipPoint) {
                min = min == GL_LINEAR ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
            } else if (mips && mipFilter_ == kMipLinear) {
                min = min == GL_LINEAR ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
            }
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        } else {
            glDisable(GL_TEXTURE_2D);
        }
        if (lit) {
            glDisableClientState(GL_COLOR_ARRAY);
        }
        return true;
    }

    // ReleaseTexture erases from the map, which would invalidate a running iterator, so the loop
    // takes the first entry anew each time.
    void ReleaseAllTextures() {
        while (!textures_.empty()) {
            ReleaseTexture(textures_.begin()->first);
        }
    }

    // Releases in the reverse order of creation. It calls the same methods a caller uses, which
    // tolerate parts that were never created.
    void ReleaseFrameBuffers() {
        ReleaseLight();
        ReleaseViewport();
        ReleaseDevice();
        ReleaseBackBuffer();
        ReleasePrimary();
    }

    // The video subsystem stays up: the process's other SDL users may share it.
    void Teardown() {
        if (captureHooked_) {
            SetFrameCaptureHook({});
            captureHooked_ = false;
        }
        ReleaseDirectDraw();
    }

    // Scripted sessions: keeps the presented part of the back buffer for captures.
    void RecordPresentedFrame(const Rect3D& s) {
        // The size is limited to the back buffer, and an empty rectangle keeps the frame recorded
        // before.
        const int w = std::clamp(s.Width(), 0, width_);
        const int h = std::clamp(s.Height(), 0, height_);
        if (w <= 0 || h <= 0) {
            return;
        }
        const std::size_t pitch = std::size_t(w) * 4;
        std::vector<std::uint8_t> raw(pitch * std::size_t(h));
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        // The lower edge is the height less top and h: for height 480, top 40 and h 400 it is 40.
        // The rows arrive bottom-up and are turned over below.
        glReadPixels(s.left, height_ - s.top - h, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
        presented_.width = w;
        presented_.height = h;
        presented_.pixels.resize(raw.size());
        for (int y = 0; y < h; ++y) {
            std::memcpy(&presented_.pixels[std::size_t(y) * pitch],
                        &raw[std::size_t(h - 1 - y) * pitch], pitch);
        }
        // Blending can leave any alpha in the back buffer. The window shows the picture opaque, so
        // the capture is made opaque too.
        for (std::size_t i = 3; i < presented_.pixels.size(); i += 4) {
            presented_.pixels[i] = 255;
        }
        if (!captureHooked_) {
            // Installed once, with the first recorded frame. It copies presented_ at the time of
            // the capture, so it returns the latest frame and not the first one.
            SetFrameCaptureHook([this](RgbaImage& out) {
                if (presented_.pixels.empty()) {
                    return false;
                }
                out = presented_;
                return true;
            });
            captureHooked_ = true;
        }
    }

    RgbaImage presented_;
    bool captureHooked_ = false;

    GlFbo fbo_;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    // False for a window passed in by the caller, which ReleaseDirectDraw must leave alive.
    bool ownWindow_ = false;
    bool watching_ = false;
    int display_ = 0;
    bool haveDirectDraw_ = false;
    bool fullScreen_ = false;
    bool modeSet_ = false;
    bool primary_ = false;
    bool device_ = false;
    bool viewport_ = false;
    bool light_ = false;
    // Raised by WatchEvents when a full-screen window loses the focus; Present refuses to draw
    // while it is set.
    bool lost_ = false;
    bool inScene_ = false;
    int swapInterval_ = -2;  // -2: not set for this context yet
    bool swapWaits_ = false;

    // Zero means the object does not exist. colorTex_ and depthRb_ are attached to fboName_, and
    // all three share width_ and height_.
    GLuint fboName_ = 0;
    GLuint colorTex_ = 0;
    GLuint depthRb_ = 0;
    int width_ = 0;
    int height_ = 0;
    bool backLocked_ = false;
    // The top-down copy that a lock hands out. Its memory has to stay put until the unlock has
    // written it back.
    std::vector<std::uint8_t> backPixels_;

    bool blend_ = false, colorKey_ = false, fog_ = false, specular_ = false;
    std::uint32_t srcBlend_ = kBlendOne, destBlend_ = kBlendZero;
    std::uint32_t fogColor_ = 0, fogMode_ = kFogNone, ambient_ = 0;
    float fogStart_ = 0, fogEnd_ = 1;
    std::uint32_t minFilter_ = kFilterPoint, magFilter_ = kFilterPoint, mipFilter_ = kFilterNone;
    std::array<float, 16> world_ = kIdentity, view_ = kIdentity, projection_ = kIdentity;
    Material3D material_;
    Light3D lightDesc_;
    TextureId3D texture_ = 0;
    GLuint boundTexture_ = 0;
    std::map<int, Texture> textures_;
    // Counts up only, so the id of a released texture is never given to a new one. It starts at 1
    // because 0 means no texture.
    int nextTexture_ = 1;
};

}  // namespace

// Opens nothing yet: the window and the context come with the later set-up calls.
std::unique_ptr<Device3D> CreateDevice3DGl() {
    return std::make_unique<Device3DGl>();
}

// Plays a focus loss through SDL's own event path, so that WatchEvents sees it just like a real
// one. It needs a window with a current context on this thread and does nothing without one; the
// device reacts only in full screen.
void PostFocusLost3D() {
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    if (!window) {
        return;
    }
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    // WatchEvents compares this id with its own window, so an event without it would be ignored.
    e.window.windowID = SDL_GetWindowID(window);
    SDL_PushEvent(&e);
    SDL_PumpEvents();
}

}  // namespace platform
