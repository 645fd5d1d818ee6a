/* A JACK client for the LV2 test with a host that is not built on JUCE: it is
   the transport's timebase master (bars, beats and a fixed tempo, as a DAW
   gives them), rolls and stops the transport, and captures two audio ports
   together with the transport's state and frame of every cycle it captured.

     velmarino_jack_capture OUT BPM LEFT_PORT RIGHT_PORT IDLE_S ROLL_S STOPPED_S

   It connects LEFT_PORT and RIGHT_PORT to its inputs, captures IDLE_S seconds
   with the transport stopped at frame 0, starts it and captures ROLL_S seconds,
   stops it and captures STOPPED_S more. OUT.raw holds the audio (32-bit
   float, interleaved stereo) and OUT.cycles one line per cycle:
   "first sample, samples, rolling (0/1), transport frame". */

#define _DEFAULT_SOURCE

#include <jack/jack.h>
#include <jack/transport.h>

#include <math.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef struct
{
    jack_nframes_t start, length;
    int rolling;
    jack_nframes_t frame;
} Cycle;

static jack_client_t* client;
static jack_port_t* inputs[2];
static double tempo;
static float* audio;
static Cycle* cycles;
static size_t capacitySamples, capacityCycles;
static atomic_size_t samplesCaptured, cyclesCaptured;

static int process (jack_nframes_t nframes, void* arg)
{
    (void) arg;
    jack_position_t position;
    const int rolling = jack_transport_query (client, &position) == JackTransportRolling;
    const size_t at = atomic_load (&samplesCaptured), cycle = atomic_load (&cyclesCaptured);

    if (at + nframes > capacitySamples || cycle >= capacityCycles)
        return 0;

    const float* left = jack_port_get_buffer (inputs[0], nframes);
    const float* right = jack_port_get_buffer (inputs[1], nframes);
    for (jack_nframes_t i = 0; i < nframes; ++i)
    {
        audio[2 * (at + i)] = left[i];
        audio[2 * (at + i) + 1] = right[i];
    }

    cycles[cycle] = (Cycle) { (jack_nframes_t) at, nframes, rolling, position.frame };
    atomic_store (&cyclesCaptured, cycle + 1);
    atomic_store (&samplesCaptured, at + nframes);
    return 0;
}

/* Bars and beats at the fixed tempo, 4/4, counted from frame 0. */
static void timebase (jack_transport_state_t state, jack_nframes_t nframes, jack_position_t* position, int newPosition, void* arg)
{
    (void) state; (void) nframes; (void) newPosition; (void) arg;
    const double beats = (double) position->frame * tempo / (60.0 * position->frame_rate);
    const long wholeBeats = (long) floor (beats);

    position->valid = JackPositionBBT;
    position->beats_per_bar = 4.0f;
    position->beat_type = 4.0f;
    position->ticks_per_beat = 1920.0;
    position->beats_per_minute = tempo;
    position->bar = (int32_t) (wholeBeats / 4 + 1);
    position->beat = (int32_t) (wholeBeats % 4 + 1);
    position->tick = (int32_t) ((beats - (double) wholeBeats) * 1920.0);
    position->bar_start_tick = (double) (position->bar - 1) * 4.0 * 1920.0;
}

static void waitSamples (double seconds, jack_nframes_t rate)
{
    const size_t until = atomic_load (&samplesCaptured) + (size_t) (seconds * rate);
    while (atomic_load (&samplesCaptured) < until && atomic_load (&samplesCaptured) + 4096 < capacitySamples)
        usleep (2000);
}

static void waitForState (jack_transport_state_t wanted)
{
    for (int i = 0; i < 5000 && jack_transport_query (client, NULL) != wanted; ++i)
        usleep (1000);
}

int main (int argc, char** argv)
{
    if (argc != 8)
    {
        fprintf (stderr, "usage: %s OUT BPM LEFT_PORT RIGHT_PORT IDLE_S ROLL_S STOPPED_S\n", argv[0]);
        return 2;
    }

    tempo = atof (argv[2]);
    const double idle = atof (argv[5]), roll = atof (argv[6]), stopped = atof (argv[7]);

    jack_status_t status;
    client = jack_client_open ("velmarino-capture", JackNoStartServer, &status);
    if (client == NULL)
    {
        fprintf (stderr, "velmarino_jack_capture: no JACK server (status 0x%x)\n", (unsigned) status);
        return 1;
    }

    const jack_nframes_t rate = jack_get_sample_rate (client);
    capacitySamples = (size_t) ((idle + roll + stopped + 5.0) * rate);
    capacityCycles = capacitySamples / 16 + 1;
    audio = calloc (capacitySamples * 2, sizeof (float));
    cycles = calloc (capacityCycles, sizeof (Cycle));
    inputs[0] = jack_port_register (client, "in_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    inputs[1] = jack_port_register (client, "in_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);

    if (audio == NULL || cycles == NULL || inputs[0] == NULL || inputs[1] == NULL
        || jack_set_process_callback (client, process, NULL) != 0
        || jack_set_timebase_callback (client, 0, timebase, NULL) != 0
        || jack_activate (client) != 0)
    {
        fprintf (stderr, "velmarino_jack_capture: cannot set up the client\n");
        return 1;
    }

    if (jack_connect (client, argv[3], jack_port_name (inputs[0])) != 0
        || jack_connect (client, argv[4], jack_port_name (inputs[1])) != 0)
    {
        fprintf (stderr, "velmarino_jack_capture: cannot connect %s and %s\n", argv[3], argv[4]);
        return 1;
    }

    jack_transport_stop (client);
    jack_transport_locate (client, 0);
    waitForState (JackTransportStopped);
    waitSamples (idle, rate);

    jack_transport_start (client);
    waitForState (JackTransportRolling);
    waitSamples (roll, rate);

    jack_transport_stop (client);
    waitForState (JackTransportStopped);
    waitSamples (stopped, rate);

    jack_deactivate (client);

    char path[4096];
    snprintf (path, sizeof path, "%s.raw", argv[1]);
    FILE* out = fopen (path, "wb");
    snprintf (path, sizeof path, "%s.cycles", argv[1]);
    FILE* log = fopen (path, "w");
    if (out == NULL || log == NULL)
    {
        fprintf (stderr, "velmarino_jack_capture: cannot write %s.*\n", argv[1]);
        return 1;
    }

    fwrite (audio, sizeof (float) * 2, atomic_load (&samplesCaptured), out);
    for (size_t i = 0; i < atomic_load (&cyclesCaptured); ++i)
        fprintf (log, "%u %u %d %u\n", cycles[i].start, cycles[i].length, cycles[i].rolling, cycles[i].frame);

    fclose (out);
    fclose (log);
    jack_client_close (client);
    printf ("captured %zu samples at %u Hz in %zu cycles\n", atomic_load (&samplesCaptured), rate, atomic_load (&cyclesCaptured));
    return 0;
}
