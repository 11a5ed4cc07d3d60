/*
 * Registers a global GoogleTest environment that creates the Qt platform before the first test and
 * destroys it after the last.
 */
#include "platform/qt/QtPlatform.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{
class TQtEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { platform_ = std::make_unique<TQtPlatform>(); }
    void TearDown() override { platform_.reset(); }

private:
    std::unique_ptr<TQtPlatform> platform_;
};

// Runs as a static initialiser, before main; GoogleTest takes ownership and deletes the
// environment itself.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new TQtEnvironment);
} // namespace
