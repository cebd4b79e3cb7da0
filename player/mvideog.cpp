/*
 * Draws 8-bit YUV 4:2:0 frames with OpenGL. initializeGL compiles the program, binds the quad's
 * two attribute arrays and makes one texture per plane. paintGL uploads each plane of the current
 * frame into its texture and draws the quad, and the fragment program turns the three samples into
 * RGB. The GL objects exist only after the context has initialised, so the destructor frees them
 * only then, with the context current.
 */
#include "player/mvideog.h"

const char *const MVideoG::vertexProgram =
    "attribute vec4 vIn;attribute vec2 tIn;varying vec2 tOut;void main(void) {gl_Position = vIn;tOut = tIn;}";
const char *const MVideoG::fragmentTemplate =
    "%1varying vec2 tOut;uniform sampler2D tY;uniform sampler2D tU;uniform sampler2D tV;void main(void) {vec3 yuv; "
    "vec3 rgb;yuv.x = texture2D(tY, tOut).r - 0.07;yuv.y = texture2D(tU, tOut).r - 0.5;yuv.z = texture2D(tV, "
    "tOut).r - 0.5;rgb = mat3(1.2,\t\t\t1.2,\t\t\t1.2,0,\t\t\t\t-0.40,\t\t2.00,1.6,\t\t\t-0.80,\t\t0) * "
    "yuv;gl_FragColor = vec4(rgb, 1);}";
const char *const MVideoG::precisionStatement = "precision %1 float;";

namespace {

// Full-surface quad as a triangle strip; picture row 0 at the top.
const GLfloat kVertices[] = {-1, -1, 1, -1, -1, 1, 1, 1};
// Texture row 0 maps to the top vertices (y = 1), so the picture's first row is drawn at the top.
const GLfloat kTexCoords[] = {0, 1, 1, 1, 0, 0, 1, 0};

}  // namespace

MVideoG::MVideoG(int quality, QWidget *parent) : QOpenGLWidget(parent), quality(quality)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_TransparentForMouseEvents);  // the page handles clicks, drags and hovering
    hide();
}

MVideoG::~MVideoG()
{
    // Nothing was made if initializeGL never ran; GL objects can only be freed with their context
    // current.
    if (!program || !context())
        return;
    makeCurrent();
    program.reset();
    glDeleteTextures(3, textures);
    doneCurrent();
}

QString MVideoG::FragmentProgram(bool openGLES, int quality)
{
    QString precision;
    if (openGLES) {
        // Any quality other than 3 or 2, such as 1 or 0, gets highp.
        const char *name = quality == 3 ? "lowp" : quality == 2 ? "mediump" : "highp";
        precision = QString::fromLatin1(precisionStatement).arg(QLatin1String(name));
    }
    // On desktop GL an empty string fills %1, so the program starts at its varying declaration.
    return QString::fromLatin1(fragmentTemplate).arg(precision);
}

void MVideoG::SetGeometry(const QPoint &position, const QSize &size) { setGeometry(QRect(position, size)); }

void MVideoG::initializeGL()
{
    initializeOpenGLFunctions();
    glEnable(GL_DEPTH_TEST);
    program = std::make_unique<QOpenGLShaderProgram>();
    // A failed compile leaves programReady false; the textures are still made, but paintGL then
    // draws nothing.
    programReady = program->addShaderFromSourceCode(QOpenGLShader::Vertex, QString::fromLatin1(vertexProgram)) &&
                   program->addShaderFromSourceCode(QOpenGLShader::Fragment,
                                                    FragmentProgram(context()->isOpenGLES(), quality));
    // Locations bound before linking take effect at link time and match the indices used by
    // glVertexAttribPointer below.
    program->bindAttributeLocation("vIn", 0);
    program->bindAttributeLocation("tIn", 1);
    programReady = programReady && program->link() && program->bind();

    // Client-side arrays with no buffer object: the pointers refer to static arrays that outlive
    // the widget.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, kVertices);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, kTexCoords);
    glEnableVertexAttribArray(1);

    glGenTextures(3, textures);
    for (int i = 0; i < 3; ++i) {
        glActiveTexture(GL_TEXTURE0 + i);
        glBindTexture(GL_TEXTURE_2D, textures[i]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    if (programReady) {
        program->setUniformValue("tY", 0);
        program->setUniformValue("tU", 1);
        program->setUniformValue("tV", 2);
    }
    glClearColor(0, 0, 0, 0);
}

void MVideoG::resizeGL(int width, int height)
{
    const qreal ratio = devicePixelRatioF();
    // A zero height is taken as 1; both sizes are scaled to device pixels.
    glViewport(0, 0, int(width * ratio), int((height ? height : 1) * ratio));
}

void MVideoG::Upload(int plane, int width, int height)
{
    glActiveTexture(GL_TEXTURE0 + plane);
    glBindTexture(GL_TEXTURE_2D, textures[plane]);
    // For one-byte luminance the line size in bytes equals the row length in pixels, so any
    // padding after each row is skipped.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, frame->linesize[plane]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, width, height, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                 frame->data[plane]);
}

void MVideoG::paintGL()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Only planar 8-bit 4:2:0 can be uploaded as it is; the graph converts everything else before it comes here.
    if (!frame || !programReady || frame->width <= 0 || frame->height <= 0 ||
        (frame->format != AV_PIX_FMT_YUV420P && frame->format != AV_PIX_FMT_YUVJ420P))
        return;
    program->bind();
    // Rows are addressed by the line size; the first pixel of a row may sit at any byte.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    Upload(0, frame->width, frame->height);
    // Chroma planes are half size each way, rounded down; for example, 641x361 gives 320x180.
    Upload(1, frame->width / 2, frame->height / 2);
    Upload(2, frame->width / 2, frame->height / 2);
    // Reset so that later uploads in this context read tightly packed rows.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}
