// Renders one picture family of resources/pictures into the program's picture strips.
//
//   kelvara_render_picture_strips <family folder> <output folder> <family name>
//
// The family folder holds SVG pictures and "pictures.txt", the table of picture indices:
// each line "<index> <file.svg>" or "<first>-<last> <file.svg>", "#" starts a comment; the
// lines must cover 0 to the last index without a gap. Each height of 16, 24, 32 and 96
// gives "<family name>_<height>.png": the pictures side by side, each as wide as its SVG's
// view box is wide at that height (a square box: as wide as the strip is high), with real
// transparency; the top-left pixel is always fully transparent, since
// the loader takes its colour as the key of transparent pixels.
#include "platform/gui/Pictures.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int Heights[] = {16, 24, 32, 96};
// Pictures are drawn at this multiple of their size and reduced, which smooths edges.
constexpr int Oversampling = 4;

[[noreturn]] void Fail(const std::string &message)
{
    std::fprintf(stderr, "kelvara_render_picture_strips: %s\n", message.c_str());
    std::exit(1);
}

// The SVG file of every index, in index order.
std::vector<std::string> ReadTable(const std::string &folder)
{
    std::ifstream table(folder + "/pictures.txt");
    if (!table) {
        Fail("no table " + folder + "/pictures.txt");
    }
    std::map<int, std::string> files;
    std::string line;
    int lineNumber = 0;
    while (std::getline(table, line)) {
        ++lineNumber;
        line = line.substr(0, line.find('#'));
        std::istringstream fields(line);
        std::string range;
        std::string file;
        if (!(fields >> range)) {
            continue;
        }
        if (!(fields >> file)) {
            Fail("line " + std::to_string(lineNumber) + ": no picture file");
        }
        const std::size_t dash = range.find('-');
        try {
            const int first = std::stoi(range.substr(0, dash));
            const int last = dash == std::string::npos ? first : std::stoi(range.substr(dash + 1));
            for (int index = first; index <= last; ++index) {
                if (!files.emplace(index, file).second) {
                    Fail("line " + std::to_string(lineNumber) + ": index " + std::to_string(index)
                         + " given twice");
                }
            }
        } catch (const std::logic_error &) {
            Fail("line " + std::to_string(lineNumber) + ": no index range");
        }
    }
    std::vector<std::string> ordered;
    for (const auto &[index, file] : files) {
        if (index != static_cast<int>(ordered.size())) {
            Fail("index " + std::to_string(ordered.size()) + " has no picture");
        }
        ordered.push_back(folder + "/" + file);
    }
    if (ordered.empty()) {
        Fail("the table lists no picture");
    }
    return ordered;
}

// The width of a picture `height` high, after the proportions of its view box.
int WidthOf(QSvgRenderer &renderer, int height)
{
    const QRectF box = renderer.viewBoxF();
    if (box.width() <= 0 || box.height() <= 0) {
        return height;
    }
    return std::max(1, static_cast<int>(std::lround(height * box.width() / box.height())));
}

QImage Render(QSvgRenderer &renderer, int height)
{
    const int width = WidthOf(renderer, height);
    QImage large(width * Oversampling, height * Oversampling, QImage::Format_ARGB32_Premultiplied);
    large.fill(Qt::transparent);
    QPainter painter(&large);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.end();
    return kelvara::ResampleHermite(large, width, height);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        Fail("usage: <family folder> <output folder> <family name>");
    }
    QGuiApplication application(argc, argv);
    const std::string folder = argv[1];
    const std::string output = argv[2];
    const std::string family = argv[3];
    const std::vector<std::string> files = ReadTable(folder);

    std::map<std::string, std::unique_ptr<QSvgRenderer>> renderers;
    for (const std::string &file : files) {
        auto &renderer = renderers[file];
        if (!renderer) {
            renderer = std::make_unique<QSvgRenderer>(QString::fromStdString(file));
            if (!renderer->isValid()) {
                Fail("cannot read " + file);
            }
        }
    }
    for (int height : Heights) {
        int stripWidth = 0;
        for (const std::string &file : files) {
            stripWidth += WidthOf(*renderers[file], height);
        }
        QImage strip(stripWidth, height, QImage::Format_ARGB32);
        strip.fill(Qt::transparent);
        QPainter painter(&strip);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        int x = 0;
        for (const std::string &file : files) {
            const QImage picture = Render(*renderers[file], height);
            painter.drawImage(x, 0, picture);
            x += picture.width();
        }
        painter.end();
        strip.setPixel(0, 0, 0);
        const std::string name = output + "/" + family + "_" + std::to_string(height) + ".png";
        if (!strip.save(QString::fromStdString(name), "PNG")) {
            Fail("cannot write " + name);
        }
    }
    return 0;
}
