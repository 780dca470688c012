// Number encodings: primes and number functions, ocron and gocron codes, quaternions.
#pragma once
