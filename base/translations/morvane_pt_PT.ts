<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_PT">
<context>
    <name>Morvane</name>
    <message>
        <source>Usage: morvane [--help | --version]

Morvane: shoot down the enemy tanks that cross the horizon. A cannon at the
bottom of the play area fires shells straight up. &quot;Iniciar&quot; starts a game,
the aim bar moves the cannon, &quot;DISPARAR&quot; fires.

Keys:
  Left, Right  move the cannon (held down, it keeps moving)
  Home, End    move the cannon to the far left, to the far right
  Space        fire, as &quot;DISPARAR&quot; does
  F2, Ctrl+N   start a new game, as &quot;Iniciar&quot; does

Options:
  --help     show this help and exit
  --version  show the version and exit

Other arguments are ignored; Qt&apos;s own options (such as -platform) apply.
Exit status: 0 when the window is closed, 1 when the game cannot start.
See morvane(6).
</source>
        <translation>Utilização: morvane [--help | --version]

Morvane: abata os tanques inimigos que atravessam o horizonte. Um canhão no
fundo da área de jogo dispara granadas a direito, para cima. &quot;Iniciar&quot; começa
um jogo, a barra de pontaria move o canhão, &quot;DISPARAR&quot; dispara.

Teclas:
  Esquerda, Direita  movem o canhão (mantidas premidas, continuam a movê-lo)
  Home, End          levam o canhão ao extremo esquerdo, ao extremo direito
  Espaço             dispara, como &quot;DISPARAR&quot;
  F2, Ctrl+N         começam um jogo novo, como &quot;Iniciar&quot;

Opções:
  --help     mostra esta ajuda e sai
  --version  mostra a versão e sai

Os outros argumentos são ignorados; as opções do próprio Qt (como -platform)
aplicam-se.
Estado de saída: 0 quando a janela é fechada, 1 quando o jogo não consegue
começar.
Veja morvane(6).
</translation>
    </message>
    <message>
        <source>morvane: no display to open (neither DISPLAY nor WAYLAND_DISPLAY is set); Morvane needs a graphical desktop</source>
        <translation>morvane: não há ecrã para abrir (nem DISPLAY nem WAYLAND_DISPLAY estão definidas); o Morvane precisa de um ambiente gráfico</translation>
    </message>
    <message>
        <source>No sound output could be opened. Check that a sound device is connected and the sound server is running, then start Morvane again.</source>
        <translation>Não foi possível abrir nenhuma saída de som. Verifique se há um dispositivo de som ligado e se o servidor de som está a correr, e depois inicie o Morvane de novo.</translation>
    </message>
    <message>
        <source>The sound server does not answer. Check that it is running, or restart it, then start Morvane again.</source>
        <translation>O servidor de som não responde. Verifique se está a correr, ou reinicie-o, e depois inicie o Morvane de novo.</translation>
    </message>
    <message>
        <source>The sound output opened but would not start. Check the sound settings, then start Morvane again.</source>
        <translation>A saída de som abriu mas não quis começar. Verifique as definições de som e depois inicie o Morvane de novo.</translation>
    </message>
    <message>
        <source>A picture inside Morvane is damaged. Reinstall Morvane.</source>
        <translation>Uma imagem dentro do Morvane está danificada. Reinstale o Morvane.</translation>
    </message>
    <message>
        <source>A sound inside Morvane is damaged. Reinstall Morvane.</source>
        <translation>Um som dentro do Morvane está danificado. Reinstale o Morvane.</translation>
    </message>
    <message>
        <source>Morvane could not start because of an unexpected error.</source>
        <translation>O Morvane não conseguiu começar por causa de um erro inesperado.</translation>
    </message>
    <message>
        <source>morvane: Qt&apos;s Wayland support is not installed: install the qt6-wayland package, or start Morvane under Xwayland (%1)</source>
        <translation>morvane: o suporte de Wayland do Qt não está instalado: instale o pacote qt6-wayland, ou inicie o Morvane no Xwayland (%1)</translation>
    </message>
    <message>
        <source>morvane: cannot open the display: %1</source>
        <translation>morvane: não é possível abrir o ecrã: %1</translation>
    </message>
    <message>
        <source>morvane: Qt&apos;s X11 support is damaged: reinstall the libqt6gui6 package (%1)</source>
        <translation>morvane: o suporte de X11 do Qt está danificado: reinstale o pacote libqt6gui6 (%1)</translation>
    </message>
    <message>
        <source>morvane: Qt has no display platform named &quot;%1&quot;: set QT_QPA_PLATFORM to wayland or xcb, or unset it (%2)</source>
        <translation>morvane: o Qt não tem nenhuma plataforma de ecrã chamada &quot;%1&quot;: defina QT_QPA_PLATFORM como wayland ou xcb, ou retire-a (%2)</translation>
    </message>
    <message>
        <source>Keys: Left and Right move the cannon, Home and End take it to either end, Space fires, F2 or Ctrl+N starts a new game</source>
        <translation>Teclas: Esquerda e Direita movem o canhão, Home e End levam-no aos extremos, Espaço dispara, F2 ou Ctrl+N começa um jogo novo</translation>
    </message>
    <message>
        <source>Play area</source>
        <translation>Área de jogo</translation>
    </message>
    <message>
        <source>Starts a new game</source>
        <translation>Começa um jogo novo</translation>
    </message>
    <message>
        <source>Aim</source>
        <translation>Mira</translation>
    </message>
    <message>
        <source>Moves the cannon to the left and to the right</source>
        <translation>Move o canhão para a esquerda e para a direita</translation>
    </message>
    <message>
        <source>Aim %1</source>
        <translation>Mira %1</translation>
    </message>
    <message>
        <source>Fires a shell from the cannon</source>
        <translation>Dispara um tiro do canhão</translation>
    </message>
    <message>
        <source>not enough memory left to run the game once started</source>
        <translation>não resta memória suficiente para correr o jogo depois de começado</translation>
    </message>
    <message>
        <source>Shells %1, tanks %2, destroyed %3</source>
        <translation>Munições %1, tanques %2, destruídos %3</translation>
    </message>
    <message>
        <source>There is not enough memory to start Morvane. Close other programs, then start Morvane again.</source>
        <translation>Não há memória suficiente para iniciar o Morvane. Feche outros programas e depois inicie o Morvane de novo.</translation>
    </message>
    <message>
        <source>Morvane stopped because of an unexpected error.</source>
        <translation>O Morvane parou por causa de um erro inesperado.</translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation>erro desconhecido</translation>
    </message>
    <message>
        <source>out of memory (%1)</source>
        <translation>memória esgotada (%1)</translation>
    </message>
    <message>
        <source>morvane: the connection to the display was lost</source>
        <translation>morvane: perdeu-se a ligação ao ecrã</translation>
    </message>
    <message>
        <source>PictureError</source>
        <translation>Erro de imagem</translation>
    </message>
    <message>
        <source>SoundError</source>
        <translation>Erro de som</translation>
    </message>
    <message>
        <source>MemoryError</source>
        <translation>Erro de memória</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Erro</translation>
    </message>
    <message>
        <source>There is not enough memory to decode the %1 picture (%2).</source>
        <translation>Não há memória suficiente para descodificar a imagem %1 (%2).</translation>
    </message>
    <message>
        <source>The %1 picture (%2) is %3 x %4 pixels; the game needs %5 x %6.</source>
        <translation>A imagem %1 (%2) tem %3 x %4 píxeis; o jogo precisa de %5 x %6.</translation>
    </message>
    <message>
        <source>The %1 picture (%2) has pixels of colour %3, past the end of its %4-colour palette.</source>
        <translation>A imagem %1 (%2) tem píxeis da cor %3, para lá do fim da sua paleta de %4 cores.</translation>
    </message>
    <message>
        <source>The %1 picture is missing from the program (%2).</source>
        <translation>Falta a imagem %1 no programa (%2).</translation>
    </message>
    <message>
        <source>invalid name</source>
        <translation>nome inválido</translation>
    </message>
    <message>
        <source>invalid enum</source>
        <translation>enumeração inválida</translation>
    </message>
    <message>
        <source>invalid value</source>
        <translation>valor inválido</translation>
    </message>
    <message>
        <source>invalid operation</source>
        <translation>operação inválida</translation>
    </message>
    <message>
        <source>out of memory</source>
        <translation>memória esgotada</translation>
    </message>
    <message>
        <source>error 0x%1</source>
        <translation>erro 0x%1</translation>
    </message>
    <message>
        <source>cannot %1 for sound &quot;%2&quot; (OpenAL: %3)</source>
        <translation>não é possível %1 (som &quot;%2&quot;, OpenAL: %3)</translation>
    </message>
    <message>
        <source>no usable sound device: OpenAL could not open the default sound output</source>
        <translation>nenhum dispositivo de som utilizável: o OpenAL não conseguiu abrir a saída de som predefinida</translation>
    </message>
    <message>
        <source>cannot start the sound output on &quot;%1&quot;</source>
        <translation>não é possível iniciar a saída de som em &quot;%1&quot;</translation>
    </message>
    <message>
        <source>make the playback buffer</source>
        <translation>criar o buffer de reprodução</translation>
    </message>
    <message>
        <source>fill the playback buffer</source>
        <translation>preencher o buffer de reprodução</translation>
    </message>
    <message>
        <source>cannot make the playback voice for sound &quot;%1&quot;</source>
        <translation>não é possível criar a voz de reprodução do som &quot;%1&quot;</translation>
    </message>
    <message>
        <source>set up the playback voice</source>
        <translation>preparar a voz de reprodução</translation>
    </message>
    <message>
        <source>stop the sound</source>
        <translation>parar o som</translation>
    </message>
    <message>
        <source>rewind the sound</source>
        <translation>rebobinar o som</translation>
    </message>
    <message>
        <source>start the sound</source>
        <translation>iniciar o som</translation>
    </message>
    <message>
        <source>not enough memory to open the sound output (%1)</source>
        <translation>não há memória suficiente para abrir a saída de som (%1)</translation>
    </message>
    <message>
        <source>the sound server does not answer</source>
        <translation>o servidor de som não responde</translation>
    </message>
    <message>
        <source>not enough memory to open the sound output: the sound server&apos;s stream could not be made</source>
        <translation>não há memória suficiente para abrir a saída de som: não foi possível criar o fluxo do servidor de som</translation>
    </message>
    <message>
        <source>not enough memory to open the sound output: its thread could not start (%1)</source>
        <translation>não há memória suficiente para abrir a saída de som: o seu fio de execução não conseguiu arrancar (%1)</translation>
    </message>
    <message>
        <source>the sound server does not answer: no sound output opened within %1 s</source>
        <translation>o servidor de som não responde: nenhuma saída de som abriu em %1 s</translation>
    </message>
    <message>
        <source>no sound output to open</source>
        <translation>nenhuma saída de som para abrir</translation>
    </message>
    <message>
        <source>no sound server</source>
        <translation>nenhum servidor de som</translation>
    </message>
    <message>
        <source>The program&apos;s icon (icon.ico) is missing or unreadable.</source>
        <translation>O ícone do programa (icon.ico) falta ou não se consegue ler.</translation>
    </message>
    <message>
        <source>The %1 picture (%2) is not a readable %3 file.</source>
        <translation>A imagem %1 (%2) não é um ficheiro %3 legível.</translation>
    </message>
    <message>
        <source>Sound &quot;%1&quot; (%2): not a readable sound file (it does not start as a RIFF WAVE file does)</source>
        <translation>Som &quot;%1&quot; (%2): não é um ficheiro de som legível (não começa como um ficheiro RIFF WAVE)</translation>
    </message>
    <message>
        <source>Sound &quot;%1&quot; (%2): not a readable sound file (RF64, not a WAV file)</source>
        <translation>Som &quot;%1&quot; (%2): não é um ficheiro de som legível (RF64, não um ficheiro WAV)</translation>
    </message>
    <message>
        <source>Sound &quot;%1&quot; (%2): not a readable sound file (no format chunk)</source>
        <translation>Som &quot;%1&quot; (%2): não é um ficheiro de som legível (sem bloco de formato)</translation>
    </message>
    <message>
        <source>Sound &quot;%1&quot; (%2): not a readable sound file (no data chunk)</source>
        <translation>Som &quot;%1&quot; (%2): não é um ficheiro de som legível (sem bloco de dados)</translation>
    </message>
    <message>
        <source>Sound &quot;%1&quot; (%2): not a readable sound file (its format chunk is too short)</source>
        <translation>Som &quot;%1&quot; (%2): não é um ficheiro de som legível (o seu bloco de formato é demasiado curto)</translation>
    </message>
    <message>
        <source>Sound &quot;%1&quot; (%2): not a readable sound file (its extensible format chunk is too short)</source>
        <translation>Som &quot;%1&quot; (%2): não é um ficheiro de som legível (o seu bloco de formato extensível é demasiado curto)</translation>
    </message>
    <message>
        <source>Sound &quot;%1&quot; (%2): not a readable sound file (an unknown sub-format)</source>
        <translation>Som &quot;%1&quot; (%2): não é um ficheiro de som legível (um subformato desconhecido)</translation>
    </message>
    <message>
        <source>Sound &quot;%1&quot; (%2): not a readable sound file (format %3 at %4 bits a sample)</source>
        <translation>Som &quot;%1&quot; (%2): não é um ficheiro de som legível (formato %3 com %4 bits por amostra)</translation>
    </message>
    <message>
        <source>Sound &quot;%1&quot; (%2): not a readable sound file (%3 channels)</source>
        <translation>Som &quot;%1&quot; (%2): não é um ficheiro de som legível (%3 canais)</translation>
    </message>
    <message>
        <source>Sound &quot;%1&quot; (%2): not a readable sound file (%3 Hz)</source>
        <translation>Som &quot;%1&quot; (%2): não é um ficheiro de som legível (%3 Hz)</translation>
    </message>
    <message>
        <source>Sound &quot;%1&quot; (%2): holds %3, not unsigned 8-bit PCM</source>
        <translation>Som &quot;%1&quot; (%2): contém %3, não PCM de 8 bits sem sinal</translation>
    </message>
    <message>
        <source>Sound &quot;%1&quot; (%2): has %3 channels, not 1</source>
        <translation>Som &quot;%1&quot; (%2): tem %3 canais, não 1</translation>
    </message>
    <message>
        <source>Sound &quot;%1&quot; (%2): plays at %3 Hz, not %4 Hz</source>
        <translation>Som &quot;%1&quot; (%2): toca a %3 Hz, não a %4 Hz</translation>
    </message>
    <message>
        <source>Sound &quot;%1&quot; (%2): has %3 samples, not %4</source>
        <translation>Som &quot;%1&quot; (%2): tem %3 amostras, não %4</translation>
    </message>
    <message>
        <source>Sound &quot;%1&quot; (%2): the embedded file %3 is missing</source>
        <translation>Som &quot;%1&quot; (%2): falta o ficheiro embutido %3</translation>
    </message>
    <message>
        <source>no PipeWire daemon with an audio sink</source>
        <translation>nenhum daemon do PipeWire com uma saída de áudio</translation>
    </message>
    <message>
        <source>Morvane cannot start: this browser has no WebAssembly, or it is turned off.</source>
        <translation>O Morvane não consegue começar: este navegador não tem WebAssembly, ou tem-no desligado.</translation>
    </message>
    <message>
        <source>Morvane cannot start: this browser has no Web Audio, or it is turned off.</source>
        <translation>O Morvane não consegue começar: este navegador não tem Web Audio, ou tem-no desligado.</translation>
    </message>
    <message>
        <source>Morvane cannot start: the file %1 did not load (%2). Reload the page.</source>
        <translation>O Morvane não consegue começar: o ficheiro %1 não carregou (%2). Recarregue a página.</translation>
    </message>
    <message>
        <source>Morvane cannot start: the file %1 did not load. Reload the page.</source>
        <translation>O Morvane não consegue começar: o ficheiro %1 não carregou. Recarregue a página.</translation>
    </message>
    <message>
        <source>Morvane cannot start: the file %1 is damaged (%2). Reload the page.</source>
        <translation>O Morvane não consegue começar: o ficheiro %1 está danificado (%2). Recarregue a página.</translation>
    </message>
    <message>
        <source>A picture inside Morvane is damaged. Reload the page.</source>
        <translation>Uma imagem dentro do Morvane está danificada. Recarregue a página.</translation>
    </message>
    <message>
        <source>A sound inside Morvane is damaged. Reload the page.</source>
        <translation>Um som dentro do Morvane está danificado. Recarregue a página.</translation>
    </message>
    <message>
        <source>Morvane cannot start: not enough memory.</source>
        <translation>O Morvane não consegue começar: não há memória suficiente.</translation>
    </message>
    <message>
        <source>Morvane could not start because of an unexpected error (%1).</source>
        <translation>O Morvane não conseguiu começar por causa de um erro inesperado (%1).</translation>
    </message>
    <message>
        <source>Sound starts with the first click or key.</source>
        <translation>O som começa com o primeiro clique ou a primeira tecla premida.</translation>
    </message>
</context>
</TS>
