// The base of every test fixture that runs on the fake platform: each test
// gets a world of its own.
#pragma once

#include <gtest/gtest.h>

#include "fake_platform.h"

class FakeTest : public ::testing::Test, public FakeWorld {};
