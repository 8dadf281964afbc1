/*
 * Connects to PipeWire's daemon and keeps one stereo float playback stream in its graph. The
 * constructor only starts the connection; the rest happens in callbacks that run inside iterate(),
 * on its caller's thread. Registry events fill the maps of nodes and links, the answer to the sync
 * then makes the stream or gives up, and the stream's first paused or streaming state turns
 * Connecting into Ready. Failed is final: no path leads out of it. Once active, the stream is
 * filled by processCycle on PipeWire's real-time thread.
 */
#include "pipewire/PipeWireGraph.h"

#include "Timing.h"

#include <spa/param/audio/format-utils.h>
#include <spa/utils/result.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/stat.h>

namespace morvane {

namespace {

// Two interleaved channels of 4 bytes each: 128 frames take 1024 bytes.
constexpr int kFrameBytes = 8; // stereo float

// Several graphs may be made in one process, also on different threads: the first caller
// initialises the library and the others wait until that is done.
void initOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        pw_init(nullptr, nullptr);
        // Morvane reports a failure itself, in one line; PipeWire's own log is
        // for who asks for it.
        if (!std::getenv("PIPEWIRE_DEBUG"))
            pw_log_set_level(SPA_LOG_LEVEL_NONE);
    });
}

// Whether the daemon's socket is there, found as libpipewire finds it: without it
// the library is not even started (a few milliseconds, and a thread, on every
// desktop without PipeWire).
bool socketThere() {
    const char *name = std::getenv("PIPEWIRE_REMOTE");
    if (!name || !*name)
        name = "pipewire-0";
    std::string path = name;
    // A name starting with a slash is a whole path. Any other is looked for in the first folder
    // variable that is set and not empty: with only XDG_RUNTIME_DIR=/run/user/1000 set, the path
    // is /run/user/1000/pipewire-0.
    if (name[0] != '/') {
        const char *dir = nullptr;
        for (const char *variable : {"PIPEWIRE_RUNTIME_DIR", "XDG_RUNTIME_DIR", "USERPROFILE"})
            if ((dir = std::getenv(variable)) && *dir)
                break;
        if (!dir || !*dir)
            return false;
        path = std::string(dir) + "/" + name;
    }
    struct stat info {};
    // A socket left behind by a dead daemon passes here too; connecting then fails in the
    // constructor.
    return ::stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

const char *lookup(const spa_dict *props, const char *key) {
    return props ? spa_dict_lookup(props, key) : nullptr;
}

} // namespace

// Each early return leaves the state Failed and the later members null. The destructor still runs
// and releases just what was made.
PipeWireGraph::PipeWireGraph() {
    if (!socketThere()) {
        m_state = State::Failed;
        return;
    }
    initOnce();
    m_loop = pw_loop_new(nullptr);
    if (!m_loop) {
        m_state = State::Failed;
        return;
    }
    // client-rt: the cycles on a real-time thread, where the user may have one (its
    // file comes with PipeWire's daemon; the library's own defaults without it).
    m_context = pw_context_new(
        m_loop, pw_properties_new(PW_KEY_CONFIG_NAME, "client-rt.conf", nullptr), 0);
    if (!m_context)
        m_context = pw_context_new(m_loop, nullptr, 0);
    if (!m_context) {
        m_state = State::Failed;
        return;
    }
    // Fails at once where no daemon listens.
    m_core = pw_context_connect(
        m_context, pw_properties_new(PW_KEY_APP_NAME, "Morvane", nullptr), 0);
    if (!m_core) {
        m_state = State::Failed;
        return;
    }
    // The library keeps a pointer to this table rather than a copy, so it has to outlive the
    // listener; the same holds for the registry's and the stream's tables.
    static const pw_core_events coreEvents = [] {
        pw_core_events events{};
        events.version = PW_VERSION_CORE_EVENTS;
        events.info = coreInfo;
        events.done = coreDone;
        events.error = coreError;
        return events;
    }();
    pw_core_add_listener(m_core, &m_coreListener, &coreEvents, this);
    // Asked for before the sync: the daemon answers in order, so the existing objects are told
    // before coreDone runs.
    m_registry = pw_core_get_registry(m_core, PW_VERSION_REGISTRY, 0);
    static const pw_registry_events registryEvents = [] {
        pw_registry_events events{};
        events.version = PW_VERSION_REGISTRY_EVENTS;
        events.global = global;
        events.global_remove = globalRemoved;
        return events;
    }();
    pw_registry_add_listener(m_registry, &m_registryListener, &registryEvents, this);
    // Answered once the daemon has told every object it has.
    m_sync = pw_core_sync(m_core, PW_ID_CORE, 0);
}

// Goes from the stream back to the loop, since each object rests on those released after it. Hooks
// are removed first, so that tearing an object down calls nothing on this half-destroyed one.
PipeWireGraph::~PipeWireGraph() {
    if (m_stream) {
        spa_hook_remove(&m_streamListener);
        pw_stream_destroy(m_stream);
    }
    if (m_registry) {
        spa_hook_remove(&m_registryListener);
        pw_proxy_destroy(reinterpret_cast<pw_proxy *>(m_registry));
    }
    if (m_core) {
        spa_hook_remove(&m_coreListener);
        pw_core_disconnect(m_core);
    }
    if (m_watch)
        pw_loop_destroy_source(m_loop, m_watch);
    if (m_context)
        pw_context_destroy(m_context);
    if (m_loop)
        pw_loop_destroy(m_loop);
}

void PipeWireGraph::coreInfo(void *self, const pw_core_info *info) {
    auto *me = static_cast<PipeWireGraph *>(self);
    // A missing rate leaves m_rate alone and an unreadable one gives 0; makeStream puts kGraphRate
    // in place of anything not above zero.
    if (const char *rate = lookup(info->props, "default.clock.rate"))
        me->m_rate = std::atoi(rate);
}

void PipeWireGraph::coreDone(void *self, uint32_t id, int seq) {
    auto *me = static_cast<PipeWireGraph *>(self);
    // Only the answer to the constructor's own sync counts, and only while there is no stream, so
    // a second one is never made.
    if (id != PW_ID_CORE || seq != me->m_sync || me->m_stream)
        return;
    const bool sink = std::any_of(me->m_nodes.begin(), me->m_nodes.end(),
                                  [](const auto &node) { return node.second.sink; });
    if (!sink) {
        me->m_state = State::Failed; // PipeWire here plays no sound
        return;
    }
    me->makeStream();
}

// An error on a single object is passed over unless it is a broken pipe, which means the
// connection is lost whatever object reports it.
void PipeWireGraph::coreError(void *self, uint32_t id, int, int res, const char *) {
    auto *me = static_cast<PipeWireGraph *>(self);
    // The connection itself: the daemon went away, or refused us.
    if (id == PW_ID_CORE || res == -EPIPE)
        me->m_state = State::Failed;
}

void PipeWireGraph::global(void *self, uint32_t id, uint32_t, const char *type, uint32_t,
                           const spa_dict *props) {
    auto *me = static_cast<PipeWireGraph *>(self);
    if (std::strcmp(type, PW_TYPE_INTERFACE_Node) == 0) {
        const char *name = lookup(props, PW_KEY_NODE_NAME);
        const char *mediaClass = lookup(props, PW_KEY_MEDIA_CLASS);
        // A nameless node is kept as well, because coreDone needs only its sink flag.
        me->m_nodes[id] = {name ? name : "",
                           mediaClass && std::strcmp(mediaClass, "Audio/Sink") == 0};
    } else if (std::strcmp(type, PW_TYPE_INTERFACE_Link) == 0) {
        const char *out = lookup(props, PW_KEY_LINK_OUTPUT_NODE);
        const char *in = lookup(props, PW_KEY_LINK_INPUT_NODE);
        if (out && in)
            me->m_links[id] = {uint32_t(std::atoi(out)), uint32_t(std::atoi(in))};
    }
}

// The daemon tells only the id, not the type. An id belongs to one object at a time, so at most
// one of the two maps loses an entry.
void PipeWireGraph::globalRemoved(void *self, uint32_t id) {
    auto *me = static_cast<PipeWireGraph *>(self);
    me->m_nodes.erase(id);
    me->m_links.erase(id);
}

void PipeWireGraph::makeStream() {
    if (m_rate <= 0)
        m_rate = timing::kGraphRate;
    pw_properties *props = pw_properties_new(
        PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback", PW_KEY_MEDIA_ROLE,
        "game", PW_KEY_APP_NAME, "Morvane", PW_KEY_APP_ICON_NAME, "morvane", PW_KEY_NODE_NAME,
        "Morvane", nullptr);
    // The smallest cycle the game asks of the graph; the daemon's bounds win.
    pw_properties_setf(props, PW_KEY_NODE_LATENCY, "%d/%d", timing::kGraphFrames,
                       timing::kGraphRate);
    // The stream takes over the properties, also on failure, so they are not freed here.
    m_stream = pw_stream_new(m_core, "Morvane", props);
    if (!m_stream) {
        m_state = State::Failed;
        return;
    }
    static const pw_stream_events streamEvents = [] {
        pw_stream_events events{};
        events.version = PW_VERSION_STREAM_EVENTS;
        events.state_changed = streamChanged;
        events.process = processCycle;
        return events;
    }();
    pw_stream_add_listener(m_stream, &m_streamListener, &streamEvents, this);

    // The format is built inside this buffer and params points into it, so it must live until
    // pw_stream_connect returns.
    uint8_t buffer[512];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
    spa_audio_info_raw info{};
    info.format = SPA_AUDIO_FORMAT_F32;
    // The graph's own rate, which spares the stream a resampling step.
    info.rate = uint32_t(m_rate);
    info.channels = 2;
    info.position[0] = SPA_AUDIO_CHANNEL_FL;
    info.position[1] = SPA_AUDIO_CHANNEL_FR;
    const spa_pod *params[1] = {
        spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info)};
    // Inactive until the first sound; the cycles on the real-time thread, so that
    // each is filled as the graph runs it.
    if (pw_stream_connect(m_stream, PW_DIRECTION_OUTPUT, PW_ID_ANY,
                          pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_INACTIVE |
                                          PW_STREAM_FLAG_MAP_BUFFERS |
                                          PW_STREAM_FLAG_RT_PROCESS),
                          params, 1) < 0)
        m_state = State::Failed;
}

void PipeWireGraph::streamChanged(void *self, pw_stream_state, pw_stream_state state,
                                  const char *) {
    auto *me = static_cast<PipeWireGraph *>(self);
    switch (state) {
    case PW_STREAM_STATE_PAUSED:
    case PW_STREAM_STATE_STREAMING:
        // Paused is enough: the stream is connected inactive and stays paused until setActive. The
        // check keeps a late state change from reviving a failed graph.
        if (me->m_state == State::Connecting)
            me->m_state = State::Ready;
        break;
    case PW_STREAM_STATE_ERROR:
    case PW_STREAM_STATE_UNCONNECTED:
        me->m_state = State::Failed;
        break;
    default:
        break;
    }
}

// Runs on the real-time thread, so the process function must not block. A buffer once dequeued is
// queued again on each path, or the stream would run out of them.
void PipeWireGraph::processCycle(void *self) {
    auto *me = static_cast<PipeWireGraph *>(self);
    pw_buffer *buffer = pw_stream_dequeue_buffer(me->m_stream);
    if (!buffer)
        return;
    spa_data &data = buffer->buffer->datas[0];
    if (!data.data) {
        pw_stream_queue_buffer(me->m_stream, buffer);
        return;
    }
    // The buffer's size caps the cycle: 8192 bytes hold 1024 frames, so a request for 128 gives
    // 128 and one for 2000 gives 1024. With no request (0), kGraphFrames is used under the same
    // cap.
    const uint32_t room = data.maxsize / kFrameBytes;
    // What this cycle takes (the quantum, in our stream's frames).
    const uint32_t frames = buffer->requested
                                ? uint32_t(std::min<uint64_t>(buffer->requested, room))
                                : std::min<uint32_t>(room, timing::kGraphFrames);
    auto *out = static_cast<float *>(data.data);
    if (me->m_process)
        me->m_process(out, int(frames));
    else
        std::fill(out, out + frames * 2, 0.0f);
    data.chunk->offset = 0;
    data.chunk->stride = kFrameBytes;
    // Tells the graph how much of the buffer is valid: 128 frames are 1024 bytes.
    data.chunk->size = frames * kFrameBytes;
    pw_stream_queue_buffer(me->m_stream, buffer);
}

void PipeWireGraph::iterate(std::optional<std::chrono::nanoseconds> timeout) {
    int ms = -1;
    // 2.1 ms becomes 3 ms, a time already past becomes 0 and returns at once, and 60 s is the
    // most. Without a timeout, -1 waits for ever.
    if (timeout) // rounded up: never back before the time asked
        ms = int(std::clamp<int64_t>((timeout->count() + 999'999) / 1'000'000, 0, 60'000));
    pw_loop_enter(m_loop);
    pw_loop_iterate(m_loop, ms);
    pw_loop_leave(m_loop);
}

void PipeWireGraph::watch(int fd) {
    // One descriptor at most: a second call changes nothing.
    if (m_watch || !m_loop)
        return;
    // Only to end the wait: the owner empties the descriptor itself.
    m_watch = pw_loop_add_io(
        m_loop, fd, SPA_IO_IN, false, [](void *, int, uint32_t) {}, nullptr);
}

void PipeWireGraph::setActive(bool active) {
    // A call before Ready is dropped, not remembered: m_active stays as it was, so the caller has
    // to ask again once the stream is ready.
    if (active == m_active || m_state != State::Ready)
        return;
    pw_stream_set_active(m_stream, active);
    m_active = active;
}

// Follows a link from our node to the node it feeds. The channels have links of their own, but one
// whose target is known is enough. Empty until the stream is linked.
std::string PipeWireGraph::sinkName() const {
    if (!m_stream)
        return {};
    const uint32_t self = pw_stream_get_node_id(m_stream);
    for (const auto &[id, link] : m_links)
        if (link.first == self)
            if (auto node = m_nodes.find(link.second); node != m_nodes.end())
                return node->second.name;
    return {};
}

} // namespace morvane
