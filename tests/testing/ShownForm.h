#pragma once
// A form of the model shown in a real (offscreen) window through the Qt peers for one test.

#include "platform/ui/Forms.h"

#include <QApplication>

#include <gtest/gtest.h>

template <class TShown> class ShownForm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        form = NewForm<TShown>(nullptr);
        form->Show();
        QApplication::processEvents();
    }
    void TearDown() override { delete form; }

    TShown* form = nullptr;
};
