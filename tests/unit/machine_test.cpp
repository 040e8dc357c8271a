// The machine with an empty Host: every service that calls out to the front-end must work
// without one, as the tests and tools that drive the core directly rely on.
#include <gtest/gtest.h>

#include <memory>

#include "pc/Console.h"
#include "pc/Failure.h"
#include "pc/Keyboard.h"
#include "pc/Machine.h"
#include "pc/Mouse.h"
#include "pc/Screen.h"

namespace {

TEST(EmptyHost, AQuestionEndsTheRunInsteadOfWaitingForever) {
    auto pc = std::make_unique<Machine>();
    resetMachine(*pc, Host{});
    try {
        Console::askNumber(*pc, "Map X Size:", Console::PromptForm::startUp);
        ADD_FAILURE() << "the question returned without a key";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.status, 0);
    }
    // A key already typed is taken without asking the host.
    ASSERT_TRUE(Keyboard::typeKey(*pc, 'y' | 21 << 8));
    EXPECT_EQ(Keyboard::readChar(*pc), 'y');
}

TEST(EmptyHost, MemoryErrorsFramesAndClearsNeedNoFrontEnd) {
    auto pc = std::make_unique<Machine>();
    resetMachine(*pc, Host{});
    EXPECT_EQ(freeMemoryBytes(*pc), 0u) << "without a host there is no memory to spare";
    reportError(*pc, "dropped");
    MouseRegs regs;
    regs.ax = 3;
    Mouse::call(*pc, regs);  // a frame begins
    Screen::clear(*pc);
    checkpoint(*pc);
    EXPECT_EQ(regs.cx, 320);
}

}  // namespace
