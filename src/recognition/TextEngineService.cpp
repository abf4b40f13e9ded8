#include "TextEngineService.h"

#include "TesseractTextEngine.h"
#include "TextEngineWire.h"
#include "TimingMarks.h"

#include <csignal>
#include <cstdio>

#include <sys/prctl.h>

namespace TextEngineService {

int serve(TesseractTextEngine &engine, int socket) {
    // The process dies with the thread of the application that started it,
    // even while it is stopped or frozen and cannot see its socket close. An
    // application that ended before this line closed the socket: the first
    // read ends the process then.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    TimingMarks::mark("engine.process_started");
    for (;;) {
        const TextEngineWire::ReadFrame frame = TextEngineWire::readFrame(socket);
        if (frame.status == TextEngineWire::ReadStatus::Closed)
            return 0;
        const std::optional<TextEngineWire::Request> request =
            frame.status == TextEngineWire::ReadStatus::Read ? TextEngineWire::decodeRequest(frame.message)
                                                             : std::nullopt;
        if (!request) {
            std::fputs("vellora: the recognition process got a request it cannot read.\n", stderr);
            return 2;
        }
        TimingMarks::mark("engine.request_read");
        engine.setTraditionalChineseFirst(request->traditionalChineseFirst);
        // A request to prepare is answered at once while the models load, so
        // the application's next request (the user's capture) is read as
        // soon as they are in rather than after a sample of its own.
        if (request->prepareOnly)
            engine.prepare(request->settings);
        const TextEngineWire::Answer answer = request->prepareOnly
                                                  ? TextEngineWire::Answer(QList<TextObservation>())
                                                  : engine.run(request->image, request->settings);
        TimingMarks::mark("engine.answering");
        // An application that has gone no longer reads; its end is then closed.
        if (TextEngineWire::writeFrame(socket, TextEngineWire::encodeAnswer(answer)) !=
            TextEngineWire::WriteStatus::Written)
            return 0;
    }
}

} // namespace TextEngineService
