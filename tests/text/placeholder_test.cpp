/*
 * Keeps the encoding id at one byte, whatever its type.
 */
#include <gtest/gtest.h>

#include "text/encoding_id.h"

TEST(EncodingId, IsOneByte) { EXPECT_EQ(sizeof(vtq::EncodingId), 1u); }
