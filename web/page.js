// The page: the window around the game core (morvane.wasm). It loads the core,
// shows its frames on the canvas, plays its sounds with Web Audio, runs the 60 ms
// timer and passes the buttons, the aim bar and the keys on to the game. This
// file follows the core's loader (createMorvane) in morvane.js.
(function () {
  'use strict';

  const kTickMs = 60;
  const kIdle = 0;

  // The page's own lines (page_texts.js).
  const kTexts = kPageTexts;
  const language = (navigator.languages && navigator.languages[0]) || navigator.language || '';

  // Our texts, the page's lines, names, descriptions and announcements, in the
  // browser's language from the desktop's translations (kOwnTexts, made from
  // base/translations): as Brazilians write them for pt-BR, as the Portuguese do
  // for any other pt, else English. The game's captions stay as they are.
  const desktopLanguage = /^pt-BR\b/i.test(language) ? 'pt_BR' : /^pt\b/i.test(language) ? 'pt_PT' : '';
  function desktopText(source, ...args) {
    const translated = (kOwnTexts[desktopLanguage] || {})[source] || source;
    return translated.replace(/%(\d)/g, (_, i) => String(args[Number(i) - 1]));
  }
  function own(key, ...args) {
    return desktopText(kTexts[key], ...args);
  }
  for (const element of document.querySelectorAll('[aria-label], [aria-description]'))
    for (const attribute of ['aria-label', 'aria-description'])
      if (element.hasAttribute(attribute))
        element.setAttribute(attribute, desktopText(element.getAttribute(attribute)));

  const $ = (id) => document.getElementById(id);
  const line = $('line');
  // The script language's driver (morvane-replay-web) ticks the game itself.
  const replay = new URLSearchParams(location.search).has('replay');

  // One clear line, and nothing of the game started.
  function fail(text) {
    $('window').hidden = true;
    line.textContent = text;
    window.morvaneState = 'failed';
  }

  // ---- Sound ------------------------------------------------------------------

  // One buffer a sound, made once from the core's decoding; a sound started again
  // restarts, different sounds overlap. Heard only while the page is seen and
  // focused, as the desktop's sounds only while its window is active. While
  // nothing plays the context rests (suspended): a running context has the
  // browser render silence all the time, and one resumed for a sound is heard no
  // later than one that ran all along.
  class Sounds {
    constructor(AudioContextClass, buffers) {
      this.context = new AudioContextClass({ latencyHint: 'interactive' });
      this.gain = this.context.createGain();
      this.gain.connect(this.context.destination);
      this.buffers = buffers;
      this.playing = buffers.map(() => null);
      this.allowed = this.context.state === 'running'; // the browser lets it run
      this.onAllowed = () => {};
      this.requests = []; // what the game asked for, for the replay driver
      if (this.allowed)
        this.rest();
    }

    // A gesture: the browser now lets the context run, once it has run once.
    unlock() {
      if (this.allowed)
        return;
      this.context.resume().then(() => {
        this.allowed = this.context.state === 'running';
        if (this.allowed) {
          this.onAllowed();
          this.rest();
        }
      }, () => {});
    }

    rest() {
      if (this.playing.every((source) => !source) && this.context.state === 'running')
        this.context.suspend();
    }

    play(id) {
      if (replay)
        this.requests.push(id);
      // Before the first gesture the browser holds the context: a sound asked for
      // then would only burst out at the first click.
      if (!this.allowed)
        return;
      const context = this.context;
      const old = this.playing[id];
      if (old) {
        old.onended = null;
        old.stop();
      }
      const source = new AudioBufferSourceNode(context, { buffer: this.buffers[id] });
      source.connect(this.gain);
      source.onended = () => {
        if (this.playing[id] === source)
          this.playing[id] = null;
        this.rest();
      };
      this.playing[id] = source;
      if (context.state !== 'running')
        context.resume();
      source.start();
    }

    setAudible(audible) {
      this.gain.gain.value = audible ? 1 : 0;
    }

    takeRequests() {
      const taken = this.requests.length ? this.requests.join(',') : '-';
      this.requests = [];
      return taken;
    }
  }

  // ---- The 60 ms timer --------------------------------------------------------

  // Ticks fall on a beat of 60 ms from the timer's start. A tick that comes late
  // takes the beats it missed with it: late ticks merge into one and none is made
  // up. On the title screen, where a tick changes nothing, the timer rests, and
  // "Iniciar" resumes it on the beat it kept.
  class Timer {
    constructor(onTick) {
      this.onTick = onTick;
      this.origin = performance.now();
      this.nextBeat = 1;
      this.pending = 0;
      this.resting = false;
      this.schedule();
    }

    schedule() {
      const due = this.origin + this.nextBeat * kTickMs;
      this.pending = setTimeout(() => this.fired(), Math.max(0, due - performance.now()));
    }

    fired() {
      this.pending = 0;
      const now = performance.now();
      const rest = this.onTick();
      this.nextBeat = Math.max(this.nextBeat + 1, Math.floor((now - this.origin) / kTickMs) + 1);
      if (rest) {
        this.resting = true;
        return;
      }
      this.schedule();
    }

    resume() {
      if (!this.resting)
        return;
      this.resting = false;
      this.nextBeat = Math.floor((performance.now() - this.origin) / kTickMs) + 1;
      this.schedule();
    }
  }

  // ---- The game ---------------------------------------------------------------

  // The frame shown, as the core keeps it: the canvas's own RGBA, in place.
  function shownPicture(core) {
    const width = core._mvWidth(), height = core._mvHeight();
    return new ImageData(
      new Uint8ClampedArray(core.HEAPU8.buffer, core._mvShown(), width * height * 4), width, height);
  }

  function run(core, sounds) {
    const canvas = $('play');
    const context2d = canvas.getContext('2d', { alpha: false });
    const shown = shownPicture(core);
    const start = $('start'), fire = $('fire'), aim = $('aim'), announcer = $('announcer');
    const box = $('box');

    // The core's copy of the frame is whole even when putting it on the canvas
    // failed half way: the next frame then goes on whole.
    let canvasBehind = false;
    let rectsView = null;
    core.onPresent = (rects, count) => {
      if (canvasBehind) {
        canvasBehind = true;
        context2d.putImageData(shown, 0, 0);
        canvasBehind = false;
        return;
      }
      // The list lies at one place for good: it is viewed once.
      if (!rectsView || rectsView.byteOffset !== rects)
        rectsView = core.HEAP32.subarray(rects >> 2, (rects >> 2) + 4 * 40);
      const r = rectsView;
      canvasBehind = true;
      for (let i = 0; i < count; ++i)
        context2d.putImageData(shown, 0, 0, r[4 * i], r[4 * i + 1], r[4 * i + 2], r[4 * i + 3]);
      canvasBehind = false;
    };
    // A sound the browser refuses costs the game nothing: the tick goes on, and
    // the error is shown once the handler that asked for it is done.
    let soundError = null;
    core.onPlay = (id) => {
      try {
        sounds.play(id);
      } catch (error) {
        soundError = soundError || String(error && error.message ? error.message : error);
      }
    };
    core.onEnableFire = () => { fire.disabled = false; };

    // An error inside a handler is shown in a box captioned "Morvane"; the game
    // goes on after OK. Ticks are held while the box is open, and a tick that
    // fails again with the message just dismissed opens no new box until a tick
    // has run cleanly.
    let boxOpen = false;
    let lastTickError = null;
    function report(isTick, message) {
      if (isTick) {
        if (message === lastTickError)
          return;
        lastTickError = message;
      }
      boxOpen = true;
      $('box-message').textContent = message;
      box.showModal();
    }
    // The game goes on from the OK itself, not from the close event that follows.
    $('box-ok').addEventListener('click', () => {
      boxOpen = false;
      box.close();
    });
    box.addEventListener('close', () => { boxOpen = false; });
    function handler(isTick, body) {
      if (isTick && boxOpen)
        return;
      let message = null;
      try {
        if (!body())
          message = core.UTF8ToString(core._mvError());
      } catch (error) {
        message = String(error && error.message ? error.message : error);
      }
      if (message === null && soundError !== null)
        message = soundError;
      soundError = null;
      if (message === null) {
        if (isTick)
          lastTickError = null;
        return;
      }
      report(isTick, message);
    }

    // What a screen reader says of its own accord: the counts as they change,
    // the aim as it moves.
    const describedCounts = new Int32Array([-1, -1, -1]);
    let describedTexts = null;
    // The variables, read in place: the module's memory never grows.
    const varsAt = core._malloc(4 * 10);
    const vars = core.HEAP32.subarray(varsAt >> 2, (varsAt >> 2) + 10);
    function readVars() {
      core._mvVars(varsAt);
      return vars;
    }
    function say(text) {
      // A text said again is still news: the region is emptied first.
      announcer.textContent = '';
      announcer.textContent = text;
    }
    function describeCounts(v) {
      if (v[0] === kIdle)
        return;
      // Most ticks change no count: that is known without making the texts.
      if (v[6] === describedCounts[0] && v[7] === describedCounts[1] && v[8] === describedCounts[2])
        return;
      describedCounts.set(v.subarray(6, 9));
      // The same digits as the head-up line shows; a count may change and its text not.
      const hud = core.UTF8ToString(core._mvHudTexts());
      if (hud === describedTexts)
        return;
      describedTexts = hud;
      const [ammo, tanks, kills] = hud.split(' ');
      const described = desktopText('Shells %1, tanks %2, destroyed %3', ammo, tanks, kills);
      canvas.setAttribute('aria-description', described);
      say(described);
    }

    function tick() {
      handler(true, () => core._mvTick());
      const v = readVars();
      describeCounts(v);
      return v[0] === kIdle;
    }

    function setAim(position) {
      const clamped = Math.max(0, Math.min(500, position));
      if (String(clamped) !== aim.value)
        aim.value = String(clamped);
      aimChanged();
    }
    let aimSaid = Number(aim.value);
    function aimChanged() {
      const position = Number(aim.value);
      core._mvSetAim(position);
      if (position !== aimSaid) {
        aimSaid = position;
        say(desktopText('Aim %1', position));
      }
    }
    aim.addEventListener('input', aimChanged);
    aim.addEventListener('change', aimChanged);

    let timer = null;
    start.addEventListener('click', () => {
      handler(false, () => core._mvStart());
      if (timer)
        timer.resume();
    });
    fire.addEventListener('click', () => {
      if (!fire.disabled)
        handler(false, () => core._mvFire());
    });

    // The keys act on the controls as the mouse would, wherever the focus is.
    //   Left, Right   the aim by 10, repeating while held
    //   Home, End     the aim to 0 and to 500
    //   Space         "DISPARAR", one shot a press
    //   F2, Ctrl+N    "Iniciar"
    function gameKey(event) {
      if (event.altKey || event.metaKey || event.shiftKey)
        return null;
      if (event.ctrlKey)
        return event.key === 'n' || event.key === 'N' ? 'start' : null;
      switch (event.key) {
      case 'ArrowLeft': return 'left';
      case 'ArrowRight': return 'right';
      case 'PageDown': return event.target === aim ? 'left' : null;
      case 'PageUp': return event.target === aim ? 'right' : null;
      case 'Home': return 'home';
      case 'End': return 'end';
      case ' ': return 'fire';
      case 'F2': return 'start';
      default: return null;
      }
    }
    document.addEventListener('keydown', (event) => {
      if (boxOpen)
        return;
      const key = gameKey(event);
      if (!key)
        return;
      event.preventDefault();
      switch (key) {
      case 'left': setAim(Number(aim.value) - 10); break;
      case 'right': setAim(Number(aim.value) + 10); break;
      case 'home': setAim(0); break;
      case 'end': setAim(500); break;
      case 'fire': if (!event.repeat) fire.click(); break;
      case 'start': if (!event.repeat) start.click(); break;
      }
    });
    // A focused button would click again on Space's release.
    document.addEventListener('keyup', (event) => {
      if (!boxOpen && gameKey(event) === 'fire')
        event.preventDefault();
    });

    // Heard only while seen and focused.
    const audible = () => sounds.setAudible(document.visibilityState === 'visible' && document.hasFocus());
    document.addEventListener('visibilitychange', audible);
    window.addEventListener('focus', audible);
    window.addEventListener('blur', audible);
    audible();

    // The browser lets sound start only after a gesture; until then the page says so.
    const note = $('note');
    const noteSound = () => {
      note.textContent = sounds.allowed ? '' : own('soundWaits');
    };
    sounds.onAllowed = noteSound;
    const gesture = () => sounds.unlock();
    for (const type of ['pointerdown', 'keydown'])
      document.addEventListener(type, gesture, { capture: true });
    noteSound();

    $('window').hidden = false;
    fitCanvas(canvas);
    addEventListener('resize', () => fitCanvas(canvas));

    if (replay) {
      window.morvaneReplay = {
        ticks(count) {
          const lines = [];
          for (let i = 0; i < count; ++i) {
            tick();
            const v = readVars();
            lines.push(`tick GameState=${v[0]} ShellX=${v[1]} ShellY=${v[2]} ShellSpeed=${v[3]} ` +
                       `TankX=${v[4]} TankY=${v[5]} Ammo=${v[6]} TankCount=${v[7]} Kills=${v[8]} ` +
                       `ExplosionFrame=${v[9]} sounds=${sounds.takeRequests()}`);
          }
          return lines;
        },
        sounds: () => sounds.takeRequests(),
        frame: () => canvas.toDataURL('image/png'),
      };
    } else {
      timer = new Timer(tick);
    }
    window.morvaneState = 'running';
  }

  // The play area's size and place in device pixels (index.html).
  const fitCanvas = window.morvaneFitCanvas;

  // ---- Loading ----------------------------------------------------------------

  async function load() {
    // What the game cannot do without is checked before anything is fetched.
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function')
      return fail(own('noWasm'));
    const AudioContextClass = window.AudioContext || window.webkitAudioContext;
    if (typeof AudioContextClass !== 'function' || typeof AudioBuffer !== 'function')
      return fail(own('noAudio'));

    // Fetched by the page itself (index.html), which shows the title from it.
    const wasmFile = 'morvane.wasm';
    let bytes;
    try {
      const fetched = await window.morvaneWasm;
      if (!fetched.response.ok)
        return fail(own('notLoaded', wasmFile, `HTTP ${fetched.response.status}`));
      bytes = fetched.bytes;
    } catch (error) {
      return fail(own('notLoaded', wasmFile, error.message));
    }

    let core;
    try {
      core = await createMorvane({
        wasmBinary: bytes,
        print: () => {},
        printErr: () => {},
        onAbort: () => {},
      });
    } catch (error) {
      return fail(own('badCore', wasmFile, error && error.message ? error.message : error));
    }
    if (!core._mvOpen()) {
      const kind = core.UTF8ToString(core._mvErrorKind());
      return fail(kind in kTexts ? own(kind) : own('other', core.UTF8ToString(core._mvError())));
    }
    // The core's own title picture, the same pixels as the browser's decoding of
    // it shown from index.html, if that came first. The controls work after the
    // sounds are made.
    const canvas = $('play');
    window.morvaneCoreDrew = true;
    canvas.getContext('2d', { alpha: false }).putImageData(shownPicture(core), 0, 0);
    $('window').hidden = false;
    fitCanvas(canvas);

    let sounds;
    try {
      const buffers = [];
      for (let i = 0; i < core._mvSoundCount(); ++i) {
        const length = core._mvSoundLength(i);
        const buffer = new AudioBuffer({ numberOfChannels: 1, length, sampleRate: core._mvSoundRate(i) });
        const samples = core.HEAPU8.subarray(core._mvSoundSamples(i), core._mvSoundSamples(i) + length);
        const channel = buffer.getChannelData(0);
        for (let s = 0; s < length; ++s)
          channel[s] = (samples[s] - 128) / 128;
        buffers.push(buffer);
      }
      sounds = new Sounds(AudioContextClass, buffers);
    } catch (error) {
      return fail(own('noAudio'));
    }
    run(core, sounds);
  }

  window.morvaneState = 'loading';
  load().catch((error) => fail(own('other', error && error.message ? error.message : error)));
})();
