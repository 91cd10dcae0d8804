// build/tools/lumora-preview, run as a person runs it: what it draws, and
// that a missing or damaged input ends with a message and a non-zero exit.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "contentgen_test_util.h"
#include "engine/render/png_codec.h"

namespace {

// Finds the tool relative to the running test binary, so the working directory does not matter:
// /b/tests/t gives /b/tools/lumora-preview.
std::string previewTool() {
    char buf[4096];
    // readlink writes no terminator, so one byte of the buffer is held back for the zero set
    // below.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    buf[n > 0 ? n : 0] = 0;
    return (std::filesystem::path(buf).parent_path().parent_path() / "tools" / "lumora-preview").string();
}

// A status of -1 means the tool could not be started or did not exit by itself, for example when a
// signal ended it.
struct ToolRun {
    int status = -1;
    std::string output;
};

ToolRun run(const std::string& args) {
    ToolRun r;
    // popen captures standard output alone, so the error stream is joined to it. The shell splits
    // args at spaces, which is how one string carries several arguments.
    std::string cmd = previewTool() + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, p)) r.output.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

class PreviewTool : public ::testing::Test {
protected:
    // Builds one pack that serves both tests: generated layouts and a skeleton, plus hand-written
    // broken files. A missing tool or a failed generation stops the test here.
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(previewTool())) << previewTool();
        cg::Diag d;
        // The dot is 10x10 drawn at scale 4, so it covers about 40x40 pixels around 384,512, the
        // middle of the 768x1024 canvas. Nothing here draws gone.png, which is what makes
        // holey.csb incomplete.
        ASSERT_TRUE(pack_.run("image dot.png 10x10\n"
                              "    fill #ff0000\n"
                              "layout good.csb\n"
                              "    node center size=768,1024\n"
                              "        sprite dot file=dot.png at=384,512 scale=4\n"
                              "layout holey.csb\n"
                              "    node center size=768,1024\n"
                              "        sprite gone file=gone.png\n"
                              "skeleton fig\n"
                              "    slot s\n"
                              "    part s size=8x8\n"
                              "        fill #00ff00\n"
                              "    animation wag\n"
                              "        rotate root 0,0 1,10\n",
                              d))
            << cgtest::joined(d);
        { std::ofstream(pack_.path("broken.csb")) << "{ not json"; }
        { std::ofstream(pack_.path("wreck.json")) << "[1, 2"; }
        { std::ofstream(pack_.path("wreck.atlas")) << "page fig.png\n"; }
        // The leading space lets this be appended straight after any arguments.
        content_ = " --content " + pack_.path();
        out_ = pack_.path("out.png");
    }
    eng::DecodedPng picture() {
        std::string bytes = pack_.read("out.png");
        eng::DecodedPng png;
        std::string why;
        eng::decodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), png, why);
        return png;
    }

    cgtest::ScratchPack pack_;
    std::string content_, out_;
};

TEST_F(PreviewTool, DrawsLayoutsAndSkeletonsOnTheCanvas) {
    ToolRun r = run("good.csb " + out_ + content_);
    ASSERT_EQ(r.status, 0) << r.output;
    eng::DecodedPng png = picture();
    // The size is asserted before the pixel is indexed, since a smaller picture would put the
    // offset past the end of the buffer.
    ASSERT_EQ(png.width, 768);
    ASSERT_EQ(png.height, 1024);
    // Four bytes per pixel, row by row: (512 * 768 + 384) * 4 = 1574400.
    const uint8_t* mid = &png.rgba[(512 * 768 + 384) * 4];
    EXPECT_EQ(mid[0], 255);  // the red dot in the middle
    EXPECT_EQ(mid[1], 0);

    // This run writes over the same out.png. Its different size shows that the picture read back
    // is the new one.
    r = run("--skeleton fig --animation wag --time 0.5 --size 100x80 " + out_ + content_);
    ASSERT_EQ(r.status, 0) << r.output;
    png = picture();
    EXPECT_EQ(png.width, 100);
    EXPECT_EQ(png.height, 80);
}

TEST_F(PreviewTool, MissingOrDamagedInputsFailWithAMessage) {
    struct Case {
        std::string args;
        int status;
        const char* says;
    };
    // Status 2 goes with input that is refused outright. The holey layout itself can be read and
    // lacks only an image, which gives status 1. The last row leaves out the output path, so the
    // tool answers with its usage.
    const Case cases[] = {
        {"nothere.csb " + out_, 2, "layout nothere.csb is not in the content folder"},
        {"broken.csb " + out_, 2, "layout broken.csb is damaged"},
        {"holey.csb " + out_, 1, "missing file 'gone.png'"},
        {"--skeleton ghost " + out_, 2, "skeleton data ghost.json is not in the content folder"},
        {"--skeleton fig --animation dance " + out_, 2, "no animation 'dance'"},
        {"--skeleton wreck " + out_, 2, "skeleton wreck is damaged"},
        {"good.csb " + out_ + " --size 0x10", 2, "--size wants WxH"},
        {"good.csb", 2, "usage:"},
    };
    for (const Case& c : cases) {
        ToolRun r = run(c.args + content_);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << "\n" << r.output;
    }
    // Runs outside the table because the loop appends the valid content folder to every row.
    ToolRun r = run("good.csb " + out_ + " --content /nonexistent/pack");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find("no content folder at /nonexistent/pack"), std::string::npos) << r.output;
}

}  // namespace
