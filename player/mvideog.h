#pragma once
#include "player/mvideo.h"

#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLWidget>
#include <memory>

// The GPU surface: uploads the three planes of an 8-bit YUV 4:2:0 frame as luminance textures with the
// decoder's own line sizes and converts to RGB in a fragment program; the picture fills the widget.
// GUI thread only; the GL objects belong to the widget's context.
class MVideoG : public MVideo, public QOpenGLWidget, protected QOpenGLFunctions {
public:
    // quality chooses the float precision on OpenGL ES contexts (3 low, 2 medium, 1 high).
    explicit MVideoG(int quality = 1, QWidget *parent = nullptr);
    ~MVideoG() override;

    void SetGeometry(const QPoint &position, const QSize &size) override;
    QWidget *Widget() override { return this; }

    static const char *const vertexProgram;
    static const char *const fragmentTemplate;
    static const char *const precisionStatement;
    // The fragment program for a context: the precision statement only on OpenGL ES.
    static QString FragmentProgram(bool openGLES, int quality);
    // Whether the program compiled and linked (it fails silently and shows nothing otherwise).
    bool ProgramReady() const { return programReady; }
    // The texture of plane 0 (Y), 1 (U) or 2 (V); 0 before the context exists.
    GLuint Texture(int plane) const { return textures[plane]; }

protected:
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;

private:
    void Upload(int plane, int width, int height);

    int quality;
    std::unique_ptr<QOpenGLShaderProgram> program;  // made and freed with the context current
    GLuint textures[3] = {0, 0, 0};
    bool programReady = false;
};
