// The modal dialog shown with Dear ImGui over SDL2 and OpenGL 2.
#include <SDL.h>
#include <SDL_opengl.h>
#include <backends/imgui_impl_opengl2.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/Dialog.h"
#include "platform/DisplayLoss.h"

namespace platform {
namespace {

// MS Sans Serif 8 has base units of 6 x 13 pixels: a dialog unit is 1.5 pixels across and
// 1.625 pixels down.
constexpr float kUnitX = 1.5f;
constexpr float kUnitY = 1.625f;

struct WindowDeleter {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};

// SDL video for as long as the dialog shows; the subsystem is reference counted.
class VideoSession {
public:
    // The driver name that WatchForLostDisplay checks exists only after the subsystem has started,
    // hence this order.
    VideoSession() : up_(SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        if (up_)
            WatchForLostDisplay();
    }
    ~VideoSession() {
        // Quits only what this object started, so SDL's reference count stays balanced after a
        // failed start.
        if (up_)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    VideoSession(const VideoSession&) = delete;
    VideoSession& operator=(const VideoSession&) = delete;
    bool Up() const { return up_; }

private:
    bool up_;
};

class GlContext {
public:
    explicit GlContext(SDL_Window* window) : context_(SDL_GL_CreateContext(window)) {}
    ~GlContext() {
        if (context_)
            SDL_GL_DeleteContext(context_);
    }
    // A copy would delete the same context twice; the other owners here forbid copying for the
    // same reason.
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;
    SDL_GLContext Get() const { return context_; }

private:
    SDL_GLContext context_;
};

// The ImGui context with its SDL and OpenGL 2 back ends.
class ImGuiSession {
public:
    // Needs the window's OpenGL context to be current. If the SDL back end fails, the OpenGL one
    // is not tried and both flags stay false.
    ImGuiSession(SDL_Window* window, SDL_GLContext context) {
        IMGUI_CHECKVERSION();
        ImGui::CreateContext();
        ImGui::GetIO().IniFilename = nullptr;  // no imgui.ini beside the game
        ImGui::StyleColorsClassic();
        sdl_ = ImGui_ImplSDL2_InitForOpenGL(window, context);
        gl_ = sdl_ && ImGui_ImplOpenGL2_Init();
    }
    // Goes in reverse order of the start and shuts down only the back ends that came up. The ImGui
    // context goes last because the back ends keep their data in it.
    ~ImGuiSession() {
        if (gl_)
            ImGui_ImplOpenGL2_Shutdown();
        if (sdl_)
            ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
    }
    ImGuiSession(const ImGuiSession&) = delete;
    ImGuiSession& operator=(const ImGuiSession&) = delete;
    bool Ready() const { return sdl_ && gl_; }

private:
    bool sdl_ = false;
    bool gl_ = false;
};

class PictureTexture {
public:
    explicit PictureTexture(const RgbaImage& image) {
        // The buffer must hold exactly four bytes a pixel: 32 by 16 needs 2048. Otherwise name_
        // stays 0, Valid() is false and the Picture control draws nothing.
        if (image.width <= 0 || image.height <= 0 ||
            image.pixels.size() != std::size_t(image.width) * std::size_t(image.height) * 4)
            return;
        glGenTextures(1, &name_);
        glBindTexture(GL_TEXTURE_2D, name_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Rows follow one another without padding, as the size check above requires.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, image.pixels.data());
    }
    ~PictureTexture() {
        if (name_)
            glDeleteTextures(1, &name_);
    }
    PictureTexture(const PictureTexture&) = delete;
    PictureTexture& operator=(const PictureTexture&) = delete;
    // ImGui treats the id as opaque; its OpenGL 2 back end turns it back into the texture name.
    ImTextureID Id() const {
        return reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(name_));
    }
    bool Valid() const { return name_ != 0; }

private:
    GLuint name_ = 0;
};

// A template of 200 by 100 units gives 300 by 162.5 pixels.
ImVec2 Pixels(int x, int y) {
    return ImVec2(static_cast<float>(x) * kUnitX, static_cast<float>(y) * kUnitY);
}

// Draws the controls and sends the procedure the commands of this frame.
void DrawControls(DialogState& state, const DialogProc& proc, const PictureTexture& picture) {
    const DialogTemplate& t = state.Template();
    for (const DialogControl& c : t.controls) {
        // A control drawn earlier in this frame may have ended the dialog; the rest must then send
        // no further commands.
        if (state.Ended())
            return;
        ImGui::SetCursorPos(Pixels(c.x, c.y));
        const ImVec2 size = Pixels(c.width, c.height);
        // The control's address serves as its ImGui id, so two buttons with equal text, or two
        // list boxes that share the label below, stay distinct. It holds from frame to frame
        // because the template's vector is not changed while the dialog runs.
        ImGui::PushID(&c);
        switch (c.kind) {
            case DialogControlKind::Picture:
                if (picture.Valid())
                    ImGui::Image(picture.Id(), size);
                break;
            case DialogControlKind::Label:
                ImGui::TextUnformatted(c.text.c_str());
                break;
            case DialogControlKind::DefaultButton:
            case DialogControlKind::Button: {
                bool pressed = ImGui::Button(c.text.c_str(), size);
                // Enter on the main keyboard or the keypad counts as a press of the default
                // button, whichever control has the focus.
                if (c.kind == DialogControlKind::DefaultButton &&
                    (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter)) ||
                     ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter))))
                    pressed = true;
                if (pressed)
                    proc(state, kDialogCommand, c.id, kButtonClicked);
                break;
            }
            case DialogControlKind::CheckBox: {
                // ImGui flips this local copy. The new value is stored before the procedure is
                // called, so the procedure already reads the changed state.
                bool checked = state.IsButtonChecked(c.id);
                if (ImGui::Checkbox(c.text.c_str(), &checked)) {
                    state.CheckButton(c.id, checked);  // an auto check box
                    proc(state, kDialogCommand, c.id, kButtonClicked);
                }
                break;
            }
            case DialogControlKind::ListBox:
                // EndListBox may be called only when BeginListBox returned true, so it sits inside
                // this branch.
                if (ImGui::BeginListBox("##list", size)) {
                    const int count = state.ListCount(c.id);
                    const int selected = state.ListGetCurSel(c.id);
                    std::string text;
                    for (int i = 0; i < count; ++i) {
                        state.ListGetText(c.id, i, text);
                        ImGui::PushID(i);
                        // A click on the entry that is already selected sends nothing. For another
                        // entry the selection moves first, so the procedure can ask for it with
                        // ListGetCurSel.
                        if (ImGui::Selectable(text.c_str(), i == selected) && i != selected) {
                            state.ListSetCurSel(c.id, i);
                            proc(state, kDialogCommand, c.id, kListSelectionChange);
                        }
                        ImGui::PopID();
                        // Leaves the loop only after PopID, and EndListBox still follows, which
                        // keeps ImGui's begin and end calls paired.
                        if (state.Ended())
                            break;
                    }
                    ImGui::EndListBox();
                }
                break;
        }
        ImGui::PopID();
    }
}

}  // namespace

int RunDialog(const DialogTemplate& dialogTemplate, const DialogProc& proc) {
    if (!DialogsCanBeShown())
        return RunDialogUnattended(dialogTemplate, proc);
    VideoSession video;
    // Without video the dialog still yields an answer: the unattended run makes the scripted picks
    // and presses the default button.
    if (!video.Up()) {
        std::fprintf(stderr, "The dialog cannot be shown (%s); its proposed choice is taken.\n",
                     SDL_GetError());
        return RunDialogUnattended(dialogTemplate, proc);
    }
    // SDL reads these attributes when it creates the window and the context, so they are set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    const ImVec2 size = Pixels(dialogTemplate.width, dialogTemplate.height);
    // The window starts hidden and is shown after kDialogInit, when the procedure has had its
    // chance to set the title and fill the lists.
    std::unique_ptr<SDL_Window, WindowDeleter> window(SDL_CreateWindow(
        "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, static_cast<int>(size.x),
        static_cast<int>(size.y), SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN));
    // Declared after the window so that it is destroyed before it.
    std::unique_ptr<GlContext> context;
    if (window)
        context = std::make_unique<GlContext>(window.get());
    if (!window || !context->Get()) {
        std::fprintf(stderr, "The dialog cannot be shown (%s); its proposed choice is taken.\n",
                     SDL_GetError());
        // Releases the context and then its window before the procedure runs unattended.
        context.reset();
        window.reset();
        return RunDialogUnattended(dialogTemplate, proc);
    }
    SDL_GL_MakeCurrent(window.get(), context->Get());
    SDL_GL_SetSwapInterval(1);

    // The state lives outside the block below, whose end frees the texture and then the ImGui
    // session while the OpenGL context still exists.
    DialogState state(dialogTemplate);
    int result = 0;
    {
        ImGuiSession gui(window.get(), context->Get());
        PictureTexture picture(dialogTemplate.picture);
        proc(state, kDialogInit, 0, 0);
        SDL_SetWindowTitle(window.get(), state.Title().c_str());
        SDL_ShowWindow(window.get());
        SDL_RaiseWindow(window.get());
        // Readiness is settled in the constructor, so the loop either never starts or runs until
        // the procedure ends the dialog.
        while (gui.Ready() && !state.Ended()) {
            SDL_Event e;
            // Waits at most 50 ms for input, so the dialog is still redrawn when idle, then
            // empties the queue before drawing one frame.
            if (SDL_WaitEventTimeout(&e, 50)) {
                do {
                    ImGui_ImplSDL2_ProcessEvent(&e);
                    const bool closed =
                        e.type == SDL_QUIT ||
                        (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE);
                    const bool escape =
                        e.type == SDL_KEYDOWN && e.key.keysym.scancode == SDL_SCANCODE_ESCAPE;
                    // Esc and closing the window arrive as a press of kDialogCancel. The procedure
                    // decides what that means: unless it calls EndDialog, the dialog stays open.
                    if ((closed || escape) && !state.Ended())
                        proc(state, kDialogCommand, kDialogCancel, kButtonClicked);
                } while (!state.Ended() && SDL_PollEvent(&e));
            }
            if (state.Ended())
                break;
            // Both back ends must begin their frame before ImGui does; the SDL one supplies the
            // display size used for the viewport below.
            ImGui_ImplOpenGL2_NewFrame();
            ImGui_ImplSDL2_NewFrame();
            ImGui::NewFrame();
            // The ImGui window covers the SDL window from its top left corner, so control
            // positions are also window positions.
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(size);
            ImGui::Begin("##dialog", nullptr,
                         ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                             ImGuiWindowFlags_NoSavedSettings);
            DrawControls(state, proc, picture);
            ImGui::End();
            ImGui::Render();
            const ImGuiIO& io = ImGui::GetIO();
            glViewport(0, 0, static_cast<int>(io.DisplaySize.x),
                       static_cast<int>(io.DisplaySize.y));
            glClearColor(0.83f, 0.82f, 0.78f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
            SDL_GL_SwapWindow(window.get());
        }
        // Reached with a back end missing only when no frame was drawn. The unattended run builds
        // its own DialogState, and its result is returned instead.
        if (!gui.Ready()) {
            std::fprintf(stderr, "The dialog cannot be shown; its proposed choice is taken.\n");
            return RunDialogUnattended(dialogTemplate, proc);
        }
        result = state.Result();
    }
    return result;
}

}  // namespace platform
