// A hidden SDL window with SDL's software renderer (SDL's dummy video driver
// in CI), for tests of what the main window draws with it.
#pragma once
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

class SoftwareRendererTest : public ::testing::Test {
protected:
    SoftwareRendererTest(int width, int height) : m_Width(width), m_Height(height) {}

    void SetUp() override {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no SDL video: " << SDL_GetError();
        m_Window = SDL_CreateWindow("ui", 0, 0, m_Width, m_Height, SDL_WINDOW_HIDDEN);
        ASSERT_NE(m_Window, nullptr) << SDL_GetError();
        m_Renderer = SDL_CreateRenderer(m_Window, -1, SDL_RENDERER_SOFTWARE);
        ASSERT_NE(m_Renderer, nullptr) << SDL_GetError();
    }
    void TearDown() override {
        if (m_Renderer) SDL_DestroyRenderer(m_Renderer);
        if (m_Window) SDL_DestroyWindow(m_Window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    int m_Width, m_Height;
    SDL_Window* m_Window = nullptr;
    SDL_Renderer* m_Renderer = nullptr;
};
