#pragma once

#include "pipewire/Graph.h"

#include <map>
#include <string>

#include <pipewire/pipewire.h>

namespace morvane {

// The game's playback stream on PipeWire's own graph (libpipewire): float stereo
// at the daemon's default rate, asking for timing::kGraphFrames a cycle, connected
// inactive. Its main loop runs only in iterate(), on its owner's thread, and never
// waits for the daemon; its cycles run on libpipewire's real-time thread. Ready
// once the daemon has answered, has an audio sink and has made the stream's node;
// failed at once where no daemon listens, or where it has no audio sink (the
// sound then goes through the PulseAudio service or OpenAL).
class PipeWireGraph : public Graph {
public:
    // Begins connecting to the user's PipeWire daemon (never starting one).
    PipeWireGraph();
    // Disconnects; never waits for the daemon.
    ~PipeWireGraph() override;
    PipeWireGraph(const PipeWireGraph &) = delete;
    PipeWireGraph &operator=(const PipeWireGraph &) = delete;

    State state() const override { return m_state; }
    void iterate(std::optional<std::chrono::nanoseconds> timeout) override;
    void watch(int fd) override;
    void onProcess(std::function<void(float *, int)> process) override {
        m_process = std::move(process);
    }
    void setActive(bool active) override;
    bool active() const override { return m_active; }
    int rate() const override { return m_rate; }
    std::string sinkName() const override;

private:
    static void coreInfo(void *self, const struct pw_core_info *info);
    static void coreDone(void *self, uint32_t id, int seq);
    static void coreError(void *self, uint32_t id, int seq, int res, const char *message);
    static void global(void *self, uint32_t id, uint32_t permissions, const char *type,
                       uint32_t version, const struct spa_dict *props);
    static void globalRemoved(void *self, uint32_t id);
    static void streamChanged(void *self, pw_stream_state old, pw_stream_state state,
                              const char *error);
    static void processCycle(void *self);
    void makeStream();

    pw_loop *m_loop = nullptr;
    pw_context *m_context = nullptr;
    pw_core *m_core = nullptr;
    pw_registry *m_registry = nullptr;
    pw_stream *m_stream = nullptr;
    spa_source *m_watch = nullptr;
    spa_hook m_coreListener{}, m_registryListener{}, m_streamListener{};
    int m_sync = -1;
    State m_state = State::Connecting;
    bool m_active = false;
    int m_rate = 0;
    std::function<void(float *, int)> m_process;
    // The daemon's nodes (name, and whether an audio sink), and its links
    // (output node to input node), for the sink the stream plays to.
    struct Node {
        std::string name;
        bool sink = false;
    };
    std::map<uint32_t, Node> m_nodes;
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> m_links;
};

} // namespace morvane
