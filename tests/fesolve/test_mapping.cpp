// Electrodes mapped onto mesh nodes: node columns of remote electrodes with interpolation
// weights, and Gaussian weights over the corners of a cell.
#include "fdsolve/electrode_nodes.h"
#include "fesolve/electrode_map.h"
#include "model/model_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// 41 node columns 0.25 apart; five survey electrodes in the 0-based columns 8, 12, .., 24
// (x = 2 .. 6), the first at the reference x = 2.
struct Columns {
    std::vector<float> x;
    // Fills 41 positions from 0 to 10 in steps of 0.25, so the column index times 0.25 is its x.
    Columns() {
        for (int c = 0; c <= 40; ++c)
            x.push_back(0.25f * float(c));
    }
};

TEST(Mapping, FindElectrodeNodesOnAndBetweenColumns) {
    // Each row gives the offset, the expected column count, the first two columns, the first
    // weight (0 in a four-column row means it is not checked), a description and the strike passed
    // last to the call.
    const struct Case {
        float x; // relative to the first electrode
        int count, c1, c2;
        float w1;
        const char* what;
        float strike = 1.0f; // off the line
    } cases[] = {
        {0.25f, 1, 9, 0, 1.0f, "on a column"},
        {0.30f, 4, 8, 11, 0, "a twentieth of a spacing off a column: the four round it"},
        {1.62f, 4, 13, 16, 0, "between two columns"},
        {1.625f, 4, 13, 16, -0.0625f, "half way"},
        {0.0f, 1, 8, 0, 1.0f, "on a survey electrode's column: on it"},
        {-0.05f, 4, 6, 9, 0, "left of a survey electrode's column"},
        {0.86f, 4, 10, 13, 0, "between a column and a survey electrode's"},
        {0.30f, 2, 9, 10, 0.8f, "the four spanning more than the nearest electrode's distance",
         0.5f},
        {-1.1f, 2, 4, 3, 0.6f, "a column from the left edge: two, linear"},
        {7.4f, 2, 38, 37, 0.6f, "a column from the right edge: two, linear"},
        {-1.6f, 0, 0, 0, 0.0f, "below column 3: left out"},
        {7.5f, 1, 38, 0, 1.0f, "on the last column kept"},
        {7.75f, 0, 0, 0, 0.0f, "beyond the last column kept: left out"},
    };
    Columns columns;
    for (const Case& c : cases) {
        // Holds the count followed by up to four 0-based column indices; the -1 fill shows any
        // entry the call leaves unwritten.
        int list[5] = {-1, -1, -1, -1, -1};
        float w[4] = {-1, -1, -1, -1};
        // The offset is measured from columns.x[8], which is 2, so an offset of 0.25 lands exactly
        // on column 9.
        find_electrode_nodes(9, 4, 5, 40, c.x, columns.x[8], columns.x.data(), list, w, c.strike);
        // ASSERT stops the test on a wrong count, so the checks below never read columns past
        // those actually written.
        ASSERT_EQ(list[0], c.count) << c.what;
        // One column carries the whole weight; two columns split it linearly, so their weights
        // must add to one.
        if (c.count == 1 || c.count == 2) {
            EXPECT_EQ(list[1], c.c1) << c.what;
            EXPECT_NEAR(w[0], c.w1, 1e-5) << c.what;
        }
        if (c.count == 2) {
            EXPECT_EQ(list[2], c.c2) << c.what;
            EXPECT_NEAR(w[0] + w[1], 1.0, 1e-6) << c.what;
        }
        if (c.count == 4) {
            // The four columns round it in order, whose weights put the sources' moments about
            // its x to the third at a point's: 1, 0, 0, 0.
            for (int q = 0; q < 4; ++q)
                EXPECT_EQ(list[1 + q], c.c1 + q) << c.what;
            // Only the half-way row sets this: at 3.625 the columns 13 to 16 sit at -0.375,
            // -0.125, 0.125 and 0.375, so the cubic weights are -1/16, 9/16, 9/16 and -1/16.
            if (c.w1 != 0.0f) {
                EXPECT_NEAR(w[0], c.w1, 1e-6) << c.what;
            }
            const double at = double(columns.x[8]) + c.x;
            // Weights that reproduce every cubic give a zeroth moment of one and a first, second
            // and third moment of zero about the point.
            for (int power = 0; power < 4; ++power) {
                double moment = 0.0;
                for (int q = 0; q < 4; ++q)
                    moment += double(w[q]) * std::pow(double(columns.x[list[1 + q]]) - at, power);
                EXPECT_NEAR(moment, power == 0 ? 1.0 : 0.0, 1e-6) << c.what << " power " << power;
            }
        }
    }
}

TEST(Mapping, RemoteElectrodeNodeNumbers) {
    Columns columns;
    // The list holds A's count, then A's node numbers, then B's count, then B's node numbers; na
    // and nb receive the two counts.
    int list[2 + 2 * most_electrode_columns] = {}, na = -1, nb = -1;
    float w[2 * most_electrode_columns] = {};
    get_electrode_node_numbers(4, 5, 9, 10, 41, columns.x.data(), 0.25f, 1.62f, list, w, &na, &nb,
                               1.0f, 1.0f);
    EXPECT_EQ(na, 1);
    EXPECT_EQ(nb, 4);
    // Each node number is the column times 10 plus 1: A at 0.25 uses column 9 alone, and B at 1.62
    // uses columns 13 to 16.
    const int expected[7] = {1, 9 * 10 + 1, 4, 13 * 10 + 1, 14 * 10 + 1, 15 * 10 + 1, 16 * 10 + 1};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(list[i], expected[i]) << i;
    EXPECT_FLOAT_EQ(w[0], 1.0f);
    EXPECT_NEAR(w[1] + w[2] + w[3] + w[4], 1.0f, 1e-6);
    // The outer weights of a four-column cubic are negative near the middle, as in the half-way
    // case of the previous test.
    EXPECT_LT(w[1], 0.0f);
    EXPECT_GT(w[2], w[3]); // nearer the second column than the third
    // An electrode far beyond the mesh has no node.
    get_electrode_node_numbers(4, 5, 9, 10, 41, columns.x.data(), -1000.0f, 2000.0f, list, w, &na,
                               &nb, 0.0f, 0.0f);
    // Zero counts mean neither electrode receives any node.
    EXPECT_EQ(na, 0);
    EXPECT_EQ(nb, 0);
}

TEST(Mapping, GaussianWeightsSumToOne) {
    const struct Case {
        float ex, ez;
        float corner[4][2];
        const char* what;
    } cases[] = {
        {0.5f, 0.5f, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, "centre of a square"},
        {0.1f, 0.2f, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, "near corner 1"},
        {3.3f,
         2.9f,
         {{3, 3}, {3.5f, 3}, {3.5f, 2.6f}, {3, 2.6f}},
         "slot order of the sparse solver"},
        {0.5f, 0.5f, {{0, 0}, {1, 1}, {1, 0}, {0, 1}}, "corners whose differences cancel"},
    };
    for (const Case& c : cases) {
        // The call is given index 1, so record 0 stays zeroed and shows whether anything else was
        // written.
        ElectrodeNode table[2] = {};
        table[1].x = c.ex;
        table[1].z = c.ez;
        gaussian_interpolation_nodes(table, 1, c.corner[0][0], c.corner[0][1], c.corner[1][0],
                                     c.corner[1][1], c.corner[2][0], c.corner[2][1], c.corner[3][0],
                                     c.corner[3][1]);
        double sum = 0.0;
        int nearest = 0;
        auto d2 = [&](int n) {
            const float dx = c.ex - c.corner[n][0], dz = c.ez - c.corner[n][1];
            return dx * dx + dz * dz;
        };
        for (int n = 0; n < 4; ++n) {
            ASSERT_TRUE(std::isfinite(table[1].weight[n])) << c.what;
            sum += table[1].weight[n];
            // Squared distances are enough to find the nearest corner; on a tie, the earlier
            // corner is kept.
            if (d2(n) < d2(nearest)) nearest = n;
        }
        EXPECT_NEAR(sum, 1.0, 1e-6) << c.what;
        // No corner may outweigh the nearest one, so the weights never grow as the distance grows.
        for (int n = 0; n < 4; ++n)
            EXPECT_LE(table[1].weight[n], table[1].weight[nearest]) << c.what;
        EXPECT_EQ(table[0].weight[0], 0.0f); // only the electrode's own record is written
    }
    ElectrodeNode centre[1] = {};
    centre[0].x = centre[0].z = 0.5f;
    // The centre of the unit square lies at the same distance from all four corners, so each
    // corner gets a quarter.
    gaussian_interpolation_nodes(centre, 0, 0, 0, 1, 0, 0, 1, 1, 1);
    for (float w : centre[0].weight)
        EXPECT_FLOAT_EQ(w, 0.25f);
}

TEST(Mapping, ExtendedCountForDistance) {
    // With 10 passed last, every case expects at least 12, and the count rises only for the wider
    // spans: 15, then 26 at a million.
    EXPECT_EQ(extended_count_for_distance(0, -100.0f, 5.0f, 10), 12);
    EXPECT_EQ(extended_count_for_distance(1, 5.0f, 6.0f, 10), 12);  // both on the line
    EXPECT_EQ(extended_count_for_distance(1, -3.0f, 6.0f, 10), 12); // 2.78 < 3 < 4.05
    EXPECT_EQ(extended_count_for_distance(1, -10.0f, 5.0f, 10), 15);
    EXPECT_EQ(extended_count_for_distance(1, 2.0f, 1.0e6f, 10), 26);
}

} // namespace
